#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "spectrum.hpp"

// The power spectrum of a recording over time, between 100 Hz and 4 kHz,
// in bounded memory however long the recording: a column of power per
// moment, a quarter of a spectrum frame (about 12 ms) apart while there are
// fewer than kMostColumns; once there are that many, every two neighbours
// become one and each column stands for twice the time from then on.
class Spectrogram {
 public:
  explicit Spectrogram(double rate);

  // The sound in order, in blocks of any size.
  void push(std::span<const float> samples);

  std::size_t columns() const { return columns_.size(); }
  std::size_t bins() const { return lowBins_; }
  // Power of `bin` (0 the lowest) in `column` (0 the earliest).
  float power(std::size_t column, std::size_t bin) const { return columns_[column][bin]; }
  // The time a column spans and the frequency of a bin's centre.
  double columnSeconds() const;
  // Column c stands for the sound from this plus c columnSeconds() on (its
  // frames' middles).
  double firstColumnSeconds() const;
  double binHz(std::size_t bin) const { return static_cast<double>(firstBin_ + bin) * spectrum_.binWidth(); }
  double binWidthHz() const { return spectrum_.binWidth(); }

 private:
  double rate_;
  FrameSpectrum spectrum_;
  std::size_t hop_;
  std::size_t firstBin_, lowBins_;
  std::vector<float> pending_;            // samples not yet a whole frame past the last hop
  std::vector<double> frame_;             // the frame's power, all bins
  std::vector<std::vector<float>> columns_;
  std::vector<double> partial_;           // the column being summed
  std::size_t framesPerColumn_ = 1, framesInPartial_ = 0;

  void frameDone();
  void halveColumns();
};

// Columns kept at most: the picture's width in pixels.
inline constexpr std::size_t kMostColumns = 4096;
