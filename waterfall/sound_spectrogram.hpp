#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "spectrogram.hpp"
#include "spectrum.hpp"

inline constexpr int kPixelsPerBin = 3;

// The spectrogram of a sound between 100 Hz and 4 kHz (the receiver's
// audio, where the skimmer looks for stations): a column a quarter of a
// spectrum frame (about 12 ms) apart, each bin drawn kPixelsPerBin tall.
class SoundSpectrogram {
 public:
  explicit SoundSpectrogram(double rate);

  // The sound in order, in blocks of any size.
  void push(std::span<const float> samples);
  const Spectrogram& spectrogram() const { return spectrogram_; }

 private:
  FrameSpectrum spectrum_;
  std::size_t hop_, firstBin_;
  Spectrogram spectrogram_;
  std::vector<float> pending_;  // samples not yet a whole frame past the last hop
  std::vector<double> frame_;   // the frame's power, all bins
};
