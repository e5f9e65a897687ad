#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

#include "tone.hpp"

// The power spectrum of frames of about 50 ms (a power of two of samples:
// bins of about 20 Hz), Hann-windowed (FFTW).
// The frame a spectrum of `rate` samples a second takes: a power of two of
// samples, at least 64 and at least `seconds` long.
std::size_t powerOfTwoFrame(double rate, double seconds);
// A Hann window of `size` samples (periodic: its last sample a step short
// of the next frame's first).
std::vector<float> hannWindow(std::size_t size);

class FrameSpectrum {
 public:
  explicit FrameSpectrum(double rate);
  ~FrameSpectrum();
  FrameSpectrum(const FrameSpectrum&) = delete;
  FrameSpectrum& operator=(const FrameSpectrum&) = delete;

  std::size_t frameSize() const { return size_; }
  std::size_t bins() const { return size_ / 2 + 1; }
  double binWidth() const { return rate_ / static_cast<double>(size_); }
  // Adds the power of the frame at `samples` (frameSize() of them) to
  // `power`, which holds bins() entries.
  void addFrame(const float* samples, std::vector<double>& power);

 private:
  double rate_;
  std::size_t size_;
  std::vector<float> window_;
  struct Fft;
  std::unique_ptr<Fft> fft_;
};

// The strongest frequency of `power` (bins of `binWidth` Hz) between `low`
// and `high` Hz (kept between 100 Hz and 4 kHz and below half of `rate`),
// to a fraction of a bin; nothing when it does not stand out of the median
// power of that whole band by `least` times.
std::optional<Tone> strongestTone(const std::vector<double>& power, double binWidth, double rate, double low = 100,
                                  double high = 4000, double least = kLeastToneStrength);
