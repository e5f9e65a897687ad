#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "sample_reader.hpp"

// Headerless samples, as sound cards and radio programs stream them: one
// channel, little-endian, at a rate the user gives.
struct RawFormat {
  enum class Encoding { s16, u8, f32 };
  double rate = 0;
  Encoding encoding = Encoding::s16;
};

// Headerless samples in a RawFormat, read as they come: nothing is kept
// but the block being read (or, from memory, the bytes given).
class RawSamples final : public SampleReader {
 public:
  // From the file `name`, or standard input ("-"); `label` names it.
  static std::unique_ptr<RawSamples> open(const std::string& name, const std::string& label, RawFormat format);
  static std::unique_ptr<RawSamples> fromBytes(std::string bytes, const std::string& label, RawFormat format);

  RawSamples(const RawSamples&) = delete;
  RawSamples& operator=(const RawSamples&) = delete;
  ~RawSamples() override;

  double rate() const override { return format_.rate; }
  void read(std::vector<float>& block, std::size_t most) override;

 private:
  RawSamples(std::string label, RawFormat format) : label_(std::move(label)), format_(format) {}

  std::string label_;
  RawFormat format_;
  std::string memory_;  // the bytes given, read through `in_`
  std::FILE* in_ = nullptr;
  bool owned_ = false;  // `in_` is ours to close
  std::vector<unsigned char> bytes_;
};
