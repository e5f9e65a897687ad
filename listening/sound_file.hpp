#pragma once

#include <sndfile.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "sample_reader.hpp"

// A recording in a format libsndfile knows, from a file, from a pipe (kept
// in a temporary file first, as some formats must seek, unless it is read
// as a stream) or from bytes in memory.
class SoundFile final : public SampleReader {
 public:
  // The file `name`, or standard input when it is "-"; `label` names it.
  // With `asStream`, a pipe whose format reads from front to back is read
  // as it comes (see AudioSource::open).
  static std::unique_ptr<SoundFile> open(const std::string& name, const std::string& label, bool asStream);
  static std::unique_ptr<SoundFile> fromBytes(std::string bytes, const std::string& label);
  // `in` (the caller's to close) read from front to back.
  static std::unique_ptr<SoundFile> fromStream(std::FILE* in, const std::string& label);

  SoundFile(const SoundFile&) = delete;
  SoundFile& operator=(const SoundFile&) = delete;
  ~SoundFile() override;

  double rate() const override { return info_.samplerate; }
  void read(std::vector<float>& block, std::size_t most) override;

  // libsndfile's callbacks hold the address of these.
  struct Memory {
    std::string bytes;
    sf_count_t at = 0;
  };
  struct Stream;

 private:
  explicit SoundFile(std::string label);
  // Checks the format found; throws AudioError.
  void opened();
  void openDescriptor(int descriptor);
  // A pipe read as it comes when its format allows; else kept as
  // openUnseekable keeps it.
  void openStreaming(std::FILE* in);
  // A stream that cannot seek: its head (`head`, the bytes already read
  // from it, then more) must read as a recording; then the whole of it is
  // kept in a temporary file and read from there.
  void openUnseekable(std::FILE* in, std::string head = {});

  std::string label_;
  Memory memory_;
  std::unique_ptr<Stream> stream_;  // a pipe read as it comes
  std::FILE* owned_ = nullptr;      // the file opened, or the temporary copy of a pipe
  SNDFILE* file_ = nullptr;
  SF_INFO info_{};
  std::vector<float> frames_;
};
