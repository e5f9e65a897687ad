/*
 * Averages incoming frames into columns, framesPerColumn_ at a time. Whenever kMostColumns are
 * held it halves the stored columns and doubles framesPerColumn_, so later columns span the same
 * time as the merged ones.
 */
#include "spectrogram.hpp"

#include <algorithm>

Spectrogram::Spectrogram(Axes axes) : axes_(axes), partial_(axes.bins, 0.0) {}

void Spectrogram::addFrame(std::span<const double> power) {
  for (std::size_t k = 0; k < axes_.bins; ++k) partial_[k] += power[k];
  if (++framesInPartial_ < framesPerColumn_) return;
  std::vector<float> column(axes_.bins);
  for (std::size_t k = 0; k < axes_.bins; ++k)
    column[k] = static_cast<float>(partial_[k] / static_cast<double>(framesPerColumn_));
  columns_.push_back(std::move(column));
  std::fill(partial_.begin(), partial_.end(), 0.0);
  framesInPartial_ = 0;
  if (columns_.size() == kMostColumns) halveColumns();
}

// Each two neighbouring columns become their mean.
void Spectrogram::halveColumns() {
  for (std::size_t c = 0; c < columns_.size() / 2; ++c)
    for (std::size_t k = 0; k < axes_.bins; ++k)
      columns_[c][k] = (columns_[2 * c][k] + columns_[2 * c + 1][k]) / 2;
  columns_.resize(columns_.size() / 2);
  framesPerColumn_ *= 2;
}
