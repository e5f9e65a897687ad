#include "spectrogram.hpp"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kLowestHz = 100, kHighestHz = 4000;
// Frames overlap: a new one starts each quarter frame.
constexpr std::size_t kHopsPerFrame = 4;

}  // namespace

Spectrogram::Spectrogram(double rate)
    : rate_(rate),
      spectrum_(rate),
      hop_(spectrum_.frameSize() / kHopsPerFrame),
      firstBin_(static_cast<std::size_t>(std::ceil(kLowestHz / spectrum_.binWidth()))),
      lowBins_(0),
      frame_(spectrum_.bins(), 0.0) {
  const double top = std::min(kHighestHz, rate / 2);
  const auto lastBin = static_cast<std::size_t>(top / spectrum_.binWidth());
  lowBins_ = lastBin >= firstBin_ ? std::min(lastBin, spectrum_.bins() - 1) - firstBin_ + 1 : 0;
  partial_.assign(lowBins_, 0.0);
}

double Spectrogram::columnSeconds() const {
  return static_cast<double>(hop_ * framesPerColumn_) / rate_;
}

double Spectrogram::firstColumnSeconds() const {
  return static_cast<double>(spectrum_.frameSize() - hop_) / 2 / rate_;
}

void Spectrogram::push(std::span<const float> samples) {
  for (const float sample : samples) {
    pending_.push_back(sample);
    if (pending_.size() < spectrum_.frameSize()) continue;
    frameDone();
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(hop_));
  }
}

void Spectrogram::frameDone() {
  std::fill(frame_.begin(), frame_.end(), 0.0);
  spectrum_.addFrame(pending_.data(), frame_);
  for (std::size_t k = 0; k < lowBins_; ++k) partial_[k] += frame_[firstBin_ + k];
  if (++framesInPartial_ < framesPerColumn_) return;
  std::vector<float> column(lowBins_);
  for (std::size_t k = 0; k < lowBins_; ++k)
    column[k] = static_cast<float>(partial_[k] / static_cast<double>(framesPerColumn_));
  columns_.push_back(std::move(column));
  std::fill(partial_.begin(), partial_.end(), 0.0);
  framesInPartial_ = 0;
  if (columns_.size() == kMostColumns) halveColumns();
}

// Each two neighbouring columns become their mean.
void Spectrogram::halveColumns() {
  for (std::size_t c = 0; c < columns_.size() / 2; ++c)
    for (std::size_t k = 0; k < lowBins_; ++k)
      columns_[c][k] = (columns_[2 * c][k] + columns_[2 * c + 1][k]) / 2;
  columns_.resize(columns_.size() / 2);
  framesPerColumn_ *= 2;
}
