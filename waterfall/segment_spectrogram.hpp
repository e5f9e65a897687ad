#pragma once

#include <complex>
#include <cstddef>
#include <memory>
#include <span>
#include <vector>

#include "spectrogram.hpp"

// The spectrogram of a band segment's I/Q, the whole segment from the
// lowest frequency to the highest (Hz from its centre): frames of
// kSegmentFrameSeconds or more (a power of two of pairs), a new one each
// quarter frame, their bins summed in groups so that at most
// kMostSegmentRows remain, each drawn a pixel tall.
class SegmentSpectrogram {
 public:
  // `rate`: I/Q pairs a second.
  explicit SegmentSpectrogram(double rate);
  ~SegmentSpectrogram();
  SegmentSpectrogram(const SegmentSpectrogram&) = delete;
  SegmentSpectrogram& operator=(const SegmentSpectrogram&) = delete;

  // The pairs in order, in blocks of any size.
  void push(std::span<const std::complex<float>> pairs);
  const Spectrogram& spectrogram() const { return spectrogram_; }

 private:
  struct Fft;
  std::size_t size_, hop_, binsPerRow_;
  std::unique_ptr<Fft> fft_;
  std::vector<float> window_;
  Spectrogram spectrogram_;
  std::vector<std::complex<float>> pending_;  // pairs not yet a whole frame past the last hop
  std::vector<double> rows_;

  void frameDone();
};

// A frame lasts this long at least (s): bins of 50 Hz or less, so that
// stations 150 Hz apart are told apart; and the picture is this tall at
// most (a 96 kHz segment in 47 Hz rows, a 192 kHz one in 94 Hz rows).
inline constexpr double kSegmentFrameSeconds = 0.02;
inline constexpr std::size_t kMostSegmentRows = 2048;
