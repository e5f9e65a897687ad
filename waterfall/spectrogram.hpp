#pragma once

#include <cstddef>
#include <span>
#include <vector>

// Power over time and frequency in bounded memory however long the sound:
// a column of power per frame while there are fewer than kMostColumns;
// once there are that many, every two neighbours become one and each
// column stands for twice the time from then on. Frames come from a sound
// (SoundSpectrogram) or a band segment's I/Q (SegmentSpectrogram).
class Spectrogram {
 public:
  // Where the frames lie in time and their bins in frequency, and how
  // tall a bin is drawn.
  struct Axes {
    double hopSeconds;    // from one frame to the next
    double startSeconds;  // where the first column's time begins
    double lowestHz;      // the first bin's centre
    double binWidthHz;
    std::size_t bins;
    int pixelsPerBin;
  };
  explicit Spectrogram(Axes axes);

  // The next frame's power, bins() of them, the lowest first.
  void addFrame(std::span<const double> power);

  std::size_t columns() const { return columns_.size(); }
  std::size_t bins() const { return axes_.bins; }
  // Power of `bin` (0 the lowest) in `column` (0 the earliest).
  float power(std::size_t column, std::size_t bin) const { return columns_[column][bin]; }
  // The time a column spans.
  double columnSeconds() const { return axes_.hopSeconds * static_cast<double>(framesPerColumn_); }
  // Column c stands for the sound from this plus c columnSeconds() on.
  double firstColumnSeconds() const { return axes_.startSeconds; }
  double binHz(std::size_t bin) const { return axes_.lowestHz + static_cast<double>(bin) * axes_.binWidthHz; }
  double binWidthHz() const { return axes_.binWidthHz; }
  int pixelsPerBin() const { return axes_.pixelsPerBin; }

 private:
  Axes axes_;
  std::vector<std::vector<float>> columns_;
  std::vector<double> partial_;  // the column being summed
  std::size_t framesPerColumn_ = 1, framesInPartial_ = 0;

  void halveColumns();
};

// Columns kept at most: the picture's width in pixels.
inline constexpr std::size_t kMostColumns = 4096;
