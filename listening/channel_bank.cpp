#include "channel_bank.hpp"

#include <liquid/liquid.h>

#include <algorithm>
#include <cmath>

namespace {

// The prototype filter: a Kaiser-windowed sinc, half as wide as the
// spacing each side (6 dB down at the edges of a channel's own band, where
// its neighbour's begins), its semi-length in channels' worth of taps and
// its stop band (chosen, not tuned: with 8, the filter falls from the
// edge to 80 dB down within a third of a spacing, under a 16-bit stream's
// noise floor, so a neighbour's own band never reaches the sound's edges).
constexpr unsigned kFilterSemiLength = 8;
constexpr float kStopBandDecibels = 80;

firpfbchr_crcf makeBank(std::size_t channels, std::size_t decimation) {
  const std::size_t taps = 2 * channels * kFilterSemiLength;
  std::vector<float> prototype(taps);
  liquid_firdes_kaiser(static_cast<unsigned>(taps), 0.5f / static_cast<float>(channels), kStopBandDecibels, 0,
                       prototype.data());
  return firpfbchr_crcf_create(static_cast<unsigned>(channels), static_cast<unsigned>(decimation),
                               kFilterSemiLength, prototype.data());
}

}  // namespace

struct ChannelBank::Liquid {
  firpfbchr_crcf bank;
};

ChannelBank::ChannelBank(double rate)
    : rate_(std::max(rate, kLeastIqRate)),
      channels_(std::max<std::size_t>(1, static_cast<std::size_t>(std::lround(rate_ / kBankSpacingHz)))),
      decimation_(std::max<std::size_t>(1, channels_ / 4)),
      liquid_(new Liquid{makeBank(channels_, decimation_)}),
      outputs_(channels_) {}

ChannelBank::~ChannelBank() {
  firpfbchr_crcf_destroy(liquid_->bank);
  delete liquid_;
}

double ChannelBank::offsetHz(std::size_t k) const {
  const auto signedIndex = static_cast<double>(k) - static_cast<double>(channels_ / 2);
  return signedIndex * spacingHz();
}

void ChannelBank::push(std::span<const std::complex<float>> pairs, std::vector<std::vector<float>>& sound) {
  sound.resize(channels_);
  // The bank's outputs come in the FFT's order: channel 0 at the centre,
  // the upper half of the indices below it.
  const auto fftIndex = [&](std::size_t k) { return (k + channels_ - channels_ / 2) % channels_; };
  for (const std::complex<float> pair : pairs) {
    pending_.push_back(pair);
    if (pending_.size() < decimation_) continue;
    firpfbchr_crcf_push(liquid_->bank, reinterpret_cast<liquid_float_complex*>(pending_.data()));
    firpfbchr_crcf_execute(liquid_->bank, reinterpret_cast<liquid_float_complex*>(outputs_.data()));
    pending_.clear();
    // Shifted up by a quarter of the sound's rate (times 1, j, -1, -j in
    // turn) and its real part taken: the channel's band, centred on 0,
    // lands around centreHz().
    for (std::size_t k = 0; k < channels_; ++k) {
      const std::complex<float> y = outputs_[fftIndex(k)];
      const float real = turn_ == 0 ? y.real() : turn_ == 1 ? -y.imag() : turn_ == 2 ? -y.real() : y.imag();
      sound[k].push_back(real);
    }
    turn_ = (turn_ + 1) % 4;
  }
}
