#include "channels.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <utility>

#include "keying.hpp"
#include "tone.hpp"

namespace {

constexpr double kLowestHz = 100, kHighestHz = 4000;
// A peak that stands out of the band's median by kLeastToneStrength is a
// station's; a weaker one, out of it by kLeastWeakPeakStrength, is one only
// where it stands as far out of the median within kLocalFloorHz of it: a
// strong station's key clicks and its spectrum's leakage lift the bins
// around it, and their bumps are no station. Set by bench/skimmer.py dev
// --bands 2 --levels -10,20: with kLeastToneStrength alone 12 of 16
// stations found (none of -7 dB or under), 27.5% CER in the band; with 4
// over the band's median alone 15, 18.9%, but tests/iq_test.cpp's segment
// (four stations some 40 dB over its noise) opened about 150 channels
// around them and took two minutes instead of two seconds; with 4 over both
// medians 15, 18.9%, and the segment's four.
// kLocalFloorHz is chosen, not tuned: several times a close pair's 60 Hz.
constexpr double kLeastWeakPeakStrength = 4, kLocalFloorHz = 250;
// Every peak stands kLeastLocalStrength out of the median within
// kLocalFloorHz of it: where the noise falls with frequency (brown noise,
// a receiver's hum), its low bins stand out of the band's median by 100
// times and more, and their chance ups and downs were peaks. Ten minutes
// of brown noise kept a dozen channels open between 100 and 850 Hz, and
// --live --all took 1.12 times the sound's length to read it
// (bench/noise_alone.py). A bin of a second's spectrum (20 frames) of
// noise alone stands out of its neighbours' median about 1.8 times once
// in a thousand; a station at -10 dB in 2.4 kHz, keyed half the time,
// about 8 times in its 16 Hz bin. Chosen, not tuned, between the two.
constexpr double kLeastLocalStrength = 2.5;

// The median of values [from, to).
double medianBetween(const std::vector<double>& all, std::size_t from, std::size_t to) {
  std::vector<double> values(all.begin() + static_cast<std::ptrdiff_t>(from), all.begin() + static_cast<std::ptrdiff_t>(to));
  if (values.empty()) return 0;
  const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
  std::nth_element(values.begin(), middle, values.end());
  return *middle;
}

}  // namespace

std::vector<std::size_t> peakBins(const std::vector<double>& power, double binWidth, double rate) {
  std::vector<std::size_t> peaks;
  if (power.size() < 3) return peaks;
  const auto low = static_cast<std::size_t>(std::ceil(kLowestHz / binWidth));
  const auto high = std::min(power.size() - 1, static_cast<std::size_t>(std::max(0.0, std::min(kHighestHz, rate / 2 - binWidth) / binWidth)));
  if (low + 2 >= high) return peaks;
  const double floor = medianBetween(power, low, high);
  const auto reach = static_cast<std::size_t>(std::lround(kLocalFloorHz / binWidth));
  const auto localFloor = [&](std::size_t k) {
    return medianBetween(power, std::max(low, k > reach ? k - reach : 0), std::min(high, k + reach + 1));
  };
  for (std::size_t k = low + 1; k < high; ++k) {
    if (power[k] < power[k - 1] || power[k] <= power[k + 1] || power[k] <= kLeastWeakPeakStrength * floor) continue;
    const double local = localFloor(k);
    if (power[k] <= kLeastLocalStrength * local) continue;
    if (power[k] > kLeastToneStrength * floor || power[k] > kLeastWeakPeakStrength * local) peaks.push_back(k);
  }
  return peaks;
}

SecondSpectra::SecondSpectra(double rate)
    : rate_(rate),
      spectrum_(rate),
      framesPerSecond_(std::max<std::size_t>(1, static_cast<std::size_t>(std::lround(rate / static_cast<double>(spectrum_.frameSize()))))),
      power_(spectrum_.bins(), 0.0),
      summing_(spectrum_.bins(), 0.0) {}

bool SecondSpectra::push(float sample) {
  frame_.push_back(sample);
  if (frame_.size() < spectrum_.frameSize()) return false;
  spectrum_.addFrame(frame_.data(), summing_);
  frame_.clear();
  if (++frames_ < framesPerSecond_) return false;
  frames_ = 0;
  power_.swap(summing_);
  std::fill(summing_.begin(), summing_.end(), 0.0);
  peaks_ = peakBins(power_, spectrum_.binWidth(), rate_);
  return true;
}

void PeakCounts::add(const std::vector<std::size_t>& peaks, const std::vector<double>& spectrum, int sign) {
  for (const std::size_t k : peaks) {
    seconds[k] = static_cast<std::size_t>(static_cast<long long>(seconds[k]) + sign);
    power[k] += sign * spectrum[k];
  }
}

std::vector<double> channelsOf(const PeakCounts& counts, double binWidth) {
  std::vector<std::size_t> bins;
  for (std::size_t k = 0; k < counts.seconds.size(); ++k)
    if (counts.seconds[k] >= kLeastPeakSeconds) bins.push_back(k);
  std::sort(bins.begin(), bins.end(), [&](std::size_t a, std::size_t b) { return counts.power[a] > counts.power[b]; });
  std::vector<double> chosen;
  for (const std::size_t k : bins) {
    if (counts.power[k] < kWeakestChannelShare * counts.power[bins.front()]) break;
    const double left = k > 0 ? std::max(0.0, counts.power[k - 1]) : 0;
    const double right = k + 1 < counts.power.size() ? std::max(0.0, counts.power[k + 1]) : 0;
    const double total = left + counts.power[k] + right;
    const double frequency = (static_cast<double>(k) + (right - left) / std::max(total, 1e-30)) * binWidth;
    if (std::none_of(chosen.begin(), chosen.end(),
                     [&](double other) { return std::abs(other - frequency) < kChannelSpacingHz; }))
      chosen.push_back(frequency);
  }
  return chosen;
}

ChannelMixer::ChannelMixer(double frequency, double rate, std::size_t hop)
    : turn_(std::polar(1.0, -2 * std::numbers::pi * frequency / rate)), hop_(hop) {}

bool ChannelMixer::push(float sample, std::complex<float>& sum) {
  partial_ += static_cast<double>(sample) * phase_;
  phase_ *= turn_;
  if (++inPartial_ < hop_) return false;
  sum = std::complex<float>(partial_);
  partial_ = 0.0;
  inPartial_ = 0;
  phase_ /= std::abs(phase_);
  return true;
}

std::vector<double> channelFilterTaps(std::size_t length, double cutoffHz) {
  const int kHalf = static_cast<int>(length / 2);
  std::vector<double> taps;
  double total = 0;
  for (int i = -kHalf; i <= kHalf; ++i) {
    const double x = 2 * std::numbers::pi * cutoffHz / 1000 * i;
    const double sinc = i == 0 ? 1.0 : std::sin(x) / x;
    const double phase = 2 * std::numbers::pi * (i + kHalf) / (2 * kHalf);
    const double blackman = 0.42 - 0.5 * std::cos(phase) + 0.08 * std::cos(2 * phase);
    taps.push_back(sinc * blackman);
    total += taps.back();
  }
  for (double& tap : taps) tap /= total;
  return taps;
}

double noiseBandwidthHzOf(const std::vector<double>& taps) {
  double sumOfSquares = 0;
  for (const double tap : taps) sumOfSquares += tap * tap;
  return 1000 * sumOfSquares;
}

double channelNoiseBandwidthHz() {
  static const double bandwidth = noiseBandwidthHzOf(channelFilterTaps());
  return bandwidth;
}

ChannelFilter::ChannelFilter(std::vector<double> taps) : taps_(std::move(taps)) { recent_.assign(taps_.size(), 0.0f); }

// The filtered sum whose input stands in the middle of the recent ones.
std::complex<float> ChannelFilter::output() const {
  std::complex<double> sum = 0.0;
  for (std::size_t i = 0; i < taps_.size(); ++i) sum += std::complex<double>(recent_[i]) * taps_[i];
  return std::complex<float>(sum);
}

bool ChannelFilter::push(std::complex<float> sum, std::complex<float>& filtered) {
  recent_.pop_front();
  recent_.push_back(sum);
  if (++pushed_ <= taps_.size() / 2) return false;
  filtered = output();
  ++given_;
  return true;
}

std::vector<std::complex<float>> ChannelFilter::finish() {
  std::vector<std::complex<float>> rest;
  while (given_ < pushed_) {
    recent_.pop_front();
    recent_.push_back(0.0f);
    rest.push_back(output());
    ++given_;
  }
  return rest;
}

namespace {

// The frequency (Hz) at which `sums` [from, to) turn, one per `secondsPerSum`.
double turnHz(std::span<const std::complex<float>> sums, std::size_t from, std::size_t to, double secondsPerSum) {
  std::complex<double> turn = 0;
  for (std::size_t t = from + 1; t < to; ++t)
    turn += std::complex<double>(sums[t]) * std::conj(std::complex<double>(sums[t - 1]));
  return std::arg(turn) / (2 * std::numbers::pi * secondsPerSum);
}

}  // namespace

std::optional<double> chirpHz(std::span<const std::complex<float>> sums, std::size_t from, std::size_t to,
                              double secondsPerSum) {
  to = std::min(to, sums.size());
  if (to < from + 4 || static_cast<double>(to - from) * secondsPerSum * 1000 < kLeastChirpMarkMs) return std::nullopt;
  const std::size_t middle = (from + to) / 2;
  return std::abs(turnHz(sums, middle, to, secondsPerSum) - turnHz(sums, from, middle, secondsPerSum));
}

double medianChirpHz(std::span<const std::complex<float>> sums, const Keying& keying, double secondsPerSum) {
  std::vector<double> chirps;
  double at = static_cast<double>(keying.start);
  for (std::size_t i = 0; i < keying.lengths.size(); at += keying.lengths[i], ++i) {
    if (i % 2 != 0) continue;
    const auto from = static_cast<std::size_t>(at);
    if (const std::optional<double> chirp = chirpHz(sums, from, static_cast<std::size_t>(at + keying.lengths[i]),
                                                    secondsPerSum))
      chirps.push_back(*chirp);
  }
  if (chirps.size() < kLeastChirps) return std::numeric_limits<double>::infinity();
  std::nth_element(chirps.begin(), chirps.begin() + static_cast<std::ptrdiff_t>(chirps.size() / 2), chirps.end());
  return chirps[chirps.size() / 2];
}

double centreOnTone(std::span<std::complex<float>> sums) {
  constexpr double kSumSeconds = 0.001;
  const double offsetHz =
      std::clamp(turnHz(sums, 0, sums.size(), kSumSeconds), -kChannelOffsetReachHz, kChannelOffsetReachHz);
  const double perSum = 2 * std::numbers::pi * offsetHz * kSumSeconds;
  for (std::size_t t = 0; t < sums.size(); ++t)
    sums[t] *= std::complex<float>(std::polar(1.0, -perSum * static_cast<double>(t)));
  return offsetHz;
}

double centreOnTones(std::span<std::complex<float>> sums) {
  constexpr double kSumSeconds = 0.001;
  const double wholeHz =
      std::clamp(turnHz(sums, 0, sums.size(), kSumSeconds), -kChannelOffsetReachHz, kChannelOffsetReachHz);
  const std::size_t blocks = sums.size() / kToneBlockMs;
  std::vector<std::complex<double>> turns(blocks, 0.0);
  for (std::size_t b = 0; b < blocks; ++b)
    for (std::size_t t = std::max<std::size_t>(1, b * kToneBlockMs); t < (b + 1) * kToneBlockMs; ++t)
      turns[b] += std::complex<double>(sums[t]) * std::conj(std::complex<double>(sums[t - 1]));
  std::vector<double> sizes;
  for (const std::complex<double>& turn : turns) sizes.push_back(std::abs(turn));
  std::vector<bool> toned(blocks, false);
  std::vector<double> offsets(blocks, wholeHz);
  std::size_t moved = 0;
  if (blocks > 0) {
    std::vector<double> sorted = sizes;
    const auto quiet = sorted.begin() + static_cast<std::ptrdiff_t>(blocks / kQuietBlocksShare);
    std::nth_element(sorted.begin(), quiet, sorted.end());
    for (std::size_t b = 0; b < blocks; ++b) toned[b] = sizes[b] > kToneOverQuietTurn * *quiet;
  }
  // Each toned block's offset from its own turn and its toned neighbours'.
  for (std::size_t b = 0; b < blocks; ++b) {
    if (!toned[b]) continue;
    std::complex<double> turn = turns[b];
    if (b > 0 && toned[b - 1]) turn += turns[b - 1];
    if (b + 1 < blocks && toned[b + 1]) turn += turns[b + 1];
    offsets[b] = std::clamp(std::arg(turn) / (2 * std::numbers::pi * kSumSeconds), -kChannelOffsetReachHz,
                            kChannelOffsetReachHz);
    if (std::abs(offsets[b] - wholeHz) >= kToneMovedHz) ++moved;
  }
  if (moved < kToneMovedBlocks) {
    const double perSum = 2 * std::numbers::pi * wholeHz * kSumSeconds;
    for (std::size_t t = 0; t < sums.size(); ++t)
      sums[t] *= std::complex<float>(std::polar(1.0, -perSum * static_cast<double>(t)));
    return wholeHz;
  }
  // A block without a tone takes its nearest toned block's offset.
  std::vector<double> held = offsets;
  for (std::size_t b = 0; b < blocks; ++b) {
    if (toned[b]) continue;
    for (std::size_t reach = 1; reach < blocks; ++reach) {
      if (b >= reach && toned[b - reach]) { held[b] = offsets[b - reach]; break; }
      if (b + reach < blocks && toned[b + reach]) { held[b] = offsets[b + reach]; break; }
    }
  }
  double phase = 0;
  for (std::size_t t = 0; t < sums.size(); ++t) {
    const double hz = blocks > 0 ? held[std::min(t / kToneBlockMs, blocks - 1)] : wholeHz;
    sums[t] *= std::complex<float>(std::polar(1.0, -phase));
    phase += 2 * std::numbers::pi * hz * kSumSeconds;
  }
  return wholeHz;
}

namespace {

// The probability that at least `k` of `n` trials succeed, each with
// probability `p`.
double chanceOfAtLeast(std::size_t k, std::size_t n, double p) {
  if (k == 0 || p >= 1) return 1;
  if (p <= 0 || k > n) return 0;
  const auto count = static_cast<double>(n);
  double sum = 0;
  for (std::size_t j = k; j <= n; ++j) {
    const auto hits = static_cast<double>(j);
    sum += std::exp(std::lgamma(count + 1) - std::lgamma(hits + 1) - std::lgamma(count - hits + 1) +
                    hits * std::log(p) + (count - hits) * std::log1p(-p));
  }
  return std::min(1.0, sum);
}

// Whether `mark` starts with one of `other`'s marks (sorted by start) and
// lies within it, kSameMarkMs either side.
bool heardIn(const MarkSpan& mark, const std::vector<MarkSpan>& other) {
  auto near = std::lower_bound(other.begin(), other.end(), mark.start - kSameMarkMs,
                               [](const MarkSpan& a, double start) { return a.start < start; });
  for (; near != other.end() && near->start <= mark.start + kSameMarkMs; ++near)
    if (mark.end <= near->end + kSameMarkMs) return true;
  return false;
}

}  // namespace

Alike keyedAlike(const std::vector<MarkSpan>& marks, const std::vector<MarkSpan>& other) {
  const auto together =
      static_cast<std::size_t>(std::count_if(marks.begin(), marks.end(), [&](const MarkSpan& mark) { return heardIn(mark, other); }));
  if (2 * together <= marks.size()) return Alike::no;
  // The chance that a start meets one of `other`'s: lying within it as well
  // makes it rarer still.
  const double span = other.size() < 2 ? 0 : other.back().start - other.front().start;
  const double byChance =
      span <= 0 ? 1 : std::min(1.0, 2 * kSameMarkMs * static_cast<double>(other.size() - 1) / span);
  return chanceOfAtLeast(together, marks.size(), byChance) < kAlikeByChance ? Alike::yes : Alike::unsure;
}
