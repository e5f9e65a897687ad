#pragma once

#include <complex>
#include <optional>
#include <string>
#include <vector>

#include "audio_source.hpp"

// A software-defined radio's I/Q stream: interleaved in-phase and
// quadrature samples (I first), headerless, as rtl_sdr (unsigned 8 bits),
// SoapySDR and GNU Radio's file sinks (signed 16 bits, 32-bit floats) write
// them; from a file, a pipe or standard input, read as it comes.
class IqSource {
 public:
  // The stream `name` ("-": standard input) of I/Q pairs at `format.rate`
  // pairs a second, each part in `format.encoding`. Throws AudioError.
  static IqSource open(const std::string& name, const std::string& label, RawFormat format);
  // The same, held in `bytes`.
  static IqSource fromBytes(std::string bytes, const std::string& label, RawFormat format);

  double rate() const { return rate_; }
  // Up to `most` more pairs into `block` (replacing what it held), each part
  // in [-1, 1]; an empty block at the end.
  void read(std::vector<std::complex<float>>& block, std::size_t most = 4096);

 private:
  IqSource(AudioSource parts, double rate) : parts_(std::move(parts)), rate_(rate) {}

  AudioSource parts_;  // the I and Q parts as one stream of samples
  double rate_;
  std::vector<float> read_;
  std::optional<float> pendingI_;  // an I read without its Q yet
};
