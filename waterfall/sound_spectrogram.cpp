/*
 * Turns a stream of audio samples into spectrogram frames limited to 100 Hz to 4 kHz. push
 * collects samples until a whole frame is pending and has FrameSpectrum compute that frame's power
 * over all its bins. It then passes only the bins from firstBin_ on to the Spectrogram and drops
 * one hop of samples, so frames overlap by three quarters.
 */
#include "sound_spectrogram.hpp"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kLowestHz = 100, kHighestHz = 4000;
// Frames overlap: a new one starts each quarter frame.
constexpr std::size_t kHopsPerFrame = 4;

// The axes of `spectrum`'s frames from `firstBin` up to kHighestHz (or
// half the rate), a frame each `hop` samples.
Spectrogram::Axes axesOf(const FrameSpectrum& spectrum, double rate, std::size_t hop, std::size_t firstBin) {
  const double top = std::min(kHighestHz, rate / 2);
  const auto lastBin = std::min(static_cast<std::size_t>(top / spectrum.binWidth()), spectrum.bins() - 1);
  // The top is capped at half the rate and at the spectrum's last bin. If the rate is so low that
  // lastBin falls below firstBin, there are no bins, and push passes no frames on.
  const std::size_t bins = lastBin >= firstBin ? lastBin - firstBin + 1 : 0;
  return {static_cast<double>(hop) / rate, static_cast<double>(spectrum.frameSize() - hop) / 2 / rate,
          static_cast<double>(firstBin) * spectrum.binWidth(), spectrum.binWidth(), bins, kPixelsPerBin};
}

}  // namespace

SoundSpectrogram::SoundSpectrogram(double rate)
    : spectrum_(rate),
      hop_(spectrum_.frameSize() / kHopsPerFrame),
      firstBin_(static_cast<std::size_t>(std::ceil(kLowestHz / spectrum_.binWidth()))),
      spectrogram_(axesOf(spectrum_, rate, hop_, firstBin_)),
      frame_(spectrum_.bins(), 0.0) {}

void SoundSpectrogram::push(std::span<const float> samples) {
  for (const float sample : samples) {
    pending_.push_back(sample);
    if (pending_.size() < spectrum_.frameSize()) continue;
    std::fill(frame_.begin(), frame_.end(), 0.0);
    spectrum_.addFrame(pending_.data(), frame_);
    if (spectrogram_.bins() > 0)
      spectrogram_.addFrame(std::span<const double>(frame_).subspan(firstBin_, spectrogram_.bins()));
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(hop_));
  }
}
