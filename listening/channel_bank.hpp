#pragma once

#include <complex>
#include <cstddef>
#include <span>
#include <vector>

// A band segment's I/Q split into channels kBankSpacingHz apart by a
// polyphase filter bank (liquid-dsp's firpfbchr), each given as real sound
// that an audio skimmer reads: its own band, the kBankSpacingHz around its
// centre, lies around centreHz() of that sound, a higher frequency on the
// air higher in the sound.
class ChannelBank {
 public:
  // `rate`: I/Q pairs a second, at least kLeastIqRate.
  explicit ChannelBank(double rate);
  ~ChannelBank();
  ChannelBank(const ChannelBank&) = delete;
  ChannelBank& operator=(const ChannelBank&) = delete;

  std::size_t channels() const { return channels_; }
  // Each channel's sound's sample rate.
  double soundRate() const { return rate_ / static_cast<double>(decimation_); }
  double spacingHz() const { return rate_ / static_cast<double>(channels_); }
  // Where a channel's centre lies in its sound.
  double centreHz() const { return soundRate() / 4; }
  // How far channel `k`'s centre lies from the segment's (Hz), channels
  // in order from the lowest.
  double offsetHz(std::size_t k) const;

  // Pushes I/Q pairs; each channel's new sound is appended to sound[k].
  void push(std::span<const std::complex<float>> pairs, std::vector<std::vector<float>>& sound);

 private:
  struct Liquid;
  double rate_;
  std::size_t channels_, decimation_;
  Liquid* liquid_;
  std::vector<std::complex<float>> pending_, outputs_;
  std::size_t turn_ = 0;  // n mod 4 of the quarter-rate shift to real sound
};

// Channel spacing and the lowest I/Q rate read (one channel's sound is
// four spacings wide, so the neighbours' bands that leak into its edges,
// folded back, never reach its own band; chosen, not tuned).
inline constexpr double kBankSpacingHz = 2000;
inline constexpr double kLeastIqRate = 8000;
