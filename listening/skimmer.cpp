#include "skimmer.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "keying.hpp"
#include "listener.hpp"
#include "tone.hpp"

namespace {

constexpr double kLowestHz = 100, kHighestHz = 4000;

double median(std::vector<double> values) {
  if (values.empty()) return 0;
  const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
  std::nth_element(values.begin(), middle, values.end());
  return *middle;
}

// When each mark of `keying` starts (ms).
std::vector<double> markStarts(const Keying& keying) {
  std::vector<double> starts;
  double at = static_cast<double>(keying.start);
  for (std::size_t i = 0; i < keying.lengths.size(); ++i) {
    if (i % 2 == 0) starts.push_back(at);
    at += keying.lengths[i];
  }
  return starts;
}

// True when most marks of `starts` start with one of `other` (sorted).
bool keyedAlike(const std::vector<double>& starts, const std::vector<double>& other) {
  std::size_t together = 0;
  for (const double start : starts) {
    const auto next = std::lower_bound(other.begin(), other.end(), start - kSameMarkMs);
    together += next != other.end() && *next <= start + kSameMarkMs;
  }
  return 2 * together > starts.size();
}

// The channel's sums (one per ms) through a low-pass filter: a windowed
// sinc (Blackman) of kChannelFilterTaps ms passing kChannelCutoffHz. Its
// window keeps a station 150 Hz away some 60 dB down, where the level's
// own moving sum (a boxcar) keeps it only 25-30 dB down.
std::vector<std::complex<float>> lowPassed(const std::vector<std::complex<float>>& sums) {
  constexpr int kHalf = static_cast<int>(kChannelFilterTaps / 2);
  std::vector<double> taps;
  double total = 0;
  for (int i = -kHalf; i <= kHalf; ++i) {
    const double x = 2 * std::numbers::pi * kChannelCutoffHz / 1000 * i;
    const double sinc = i == 0 ? 1.0 : std::sin(x) / x;
    const double phase = 2 * std::numbers::pi * (i + kHalf) / (2 * kHalf);
    const double blackman = 0.42 - 0.5 * std::cos(phase) + 0.08 * std::cos(2 * phase);
    taps.push_back(sinc * blackman);
    total += taps.back();
  }
  std::vector<std::complex<float>> out(sums.size());
  const auto n = static_cast<int>(sums.size());
  for (int t = 0; t < n; ++t) {
    std::complex<double> sum = 0.0;
    for (int i = -kHalf; i <= kHalf; ++i)
      if (t + i >= 0 && t + i < n) sum += std::complex<double>(sums[static_cast<std::size_t>(t + i)]) * taps[static_cast<std::size_t>(i + kHalf)];
    out[static_cast<std::size_t>(t)] = std::complex<float>(sum / total);
  }
  return out;
}

}  // namespace

Skimmer::Skimmer(double rate)
    : rate_(rate),
      spectrum_(rate),
      segmentFrames_(std::max<std::size_t>(1, static_cast<std::size_t>(std::lround(rate / static_cast<double>(spectrum_.frameSize()))))),
      segmentPower_(spectrum_.bins(), 0.0),
      peakSeconds_(spectrum_.bins(), 0),
      peakPower_(spectrum_.bins(), 0.0),
      hop_(std::max<std::size_t>(1, static_cast<std::size_t>(std::lround(rate / 1000)))) {}

void Skimmer::survey(std::span<const float> samples) {
  for (const float sample : samples) {
    frame_.push_back(sample);
    if (frame_.size() < spectrum_.frameSize()) continue;
    spectrum_.addFrame(frame_.data(), segmentPower_);
    frame_.clear();
    if (++framesInSegment_ == segmentFrames_) segmentDone();
  }
}

// The peaks of one second's spectrum that stand out of the band's median.
void Skimmer::segmentDone() {
  const double width = spectrum_.binWidth();
  const auto low = static_cast<std::size_t>(std::ceil(kLowestHz / width));
  const auto high = std::min(segmentPower_.size() - 1,
                             static_cast<std::size_t>(std::min(kHighestHz, rate_ / 2 - width) / width));
  if (low + 2 < high) {
    const double floor = median(std::vector<double>(segmentPower_.begin() + static_cast<std::ptrdiff_t>(low),
                                                    segmentPower_.begin() + static_cast<std::ptrdiff_t>(high)));
    for (std::size_t k = low + 1; k < high; ++k) {
      const double p = segmentPower_[k];
      if (p >= segmentPower_[k - 1] && p > segmentPower_[k + 1] && p > kLeastToneStrength * floor) {
        ++peakSeconds_[k];
        peakPower_[k] += p;
      }
    }
  }
  std::fill(segmentPower_.begin(), segmentPower_.end(), 0.0);
  framesInSegment_ = 0;
}

std::vector<double> Skimmer::channels() const {
  std::vector<std::size_t> bins;
  for (std::size_t k = 0; k < peakSeconds_.size(); ++k)
    if (peakSeconds_[k] >= kLeastPeakSeconds) bins.push_back(k);
  std::sort(bins.begin(), bins.end(), [&](std::size_t a, std::size_t b) { return peakPower_[a] > peakPower_[b]; });
  const double width = spectrum_.binWidth();
  std::vector<double> chosen;
  for (const std::size_t k : bins) {
    if (peakPower_[k] < kWeakestChannelShare * peakPower_[bins.front()]) break;
    // Between the bins beside it, as their summed powers lean.
    const double left = k > 0 ? peakPower_[k - 1] : 0, right = k + 1 < peakPower_.size() ? peakPower_[k + 1] : 0;
    const double total = left + peakPower_[k] + right;
    const double frequency = (static_cast<double>(k) + (right - left) / std::max(total, 1e-30)) * width;
    if (std::none_of(chosen.begin(), chosen.end(),
                     [&](double other) { return std::abs(other - frequency) < kChannelSpacingHz; }))
      chosen.push_back(frequency);
  }
  return chosen;
}

void Skimmer::listen(std::span<const float> samples) {
  if (!listeningStarted_) {
    listeningStarted_ = true;
    for (const double frequency : channels())
      listening_.push_back({frequency, 1.0, std::polar(1.0, -2 * std::numbers::pi * frequency / rate_), 0.0, {}});
  }
  for (const float sample : samples) {
    for (Channel& channel : listening_) {
      channel.partial += static_cast<double>(sample) * channel.phase;
      channel.phase *= channel.turn;
    }
    if (++inPartial_ < hop_) continue;
    inPartial_ = 0;
    for (Channel& channel : listening_) {
      channel.sums.emplace_back(channel.partial);
      channel.partial = 0.0;
      channel.phase /= std::abs(channel.phase);
    }
  }
}

std::vector<Station> Skimmer::stations() const {
  std::vector<Station> found;
  ListenSettings settings;
  settings.floorOfHeldTone = kChannelFloorOfHeldTone;
  std::vector<std::vector<double>> keyed;  // the mark starts of the stations found so far
  for (const Channel& channel : listening_) {
    const std::vector<std::complex<float>> sums = lowPassed(channel.sums);
    const Keying keying = keyingOfSums(sums, hop_, settings);
    Station station;
    station.frequency = channel.frequency;
    station.heard = readKeying(keying);
    if (station.heard.morse.size() < kLeastStationMarks) continue;
    // A channel keyed as a stronger one is (a harmonic, a mixing product,
    // a sideband of it) is that station again.
    std::vector<double> starts = markStarts(keying);
    if (std::any_of(keyed.begin(), keyed.end(), [&](const auto& other) { return keyedAlike(starts, other); }))
      continue;
    keyed.push_back(std::move(starts));
    station.firstSeconds = static_cast<double>(keying.start) / 1000;
    station.keying = keying;
    // Its level while keyed over its level between marks, in its channel.
    const std::vector<float> level = levelOf(sums, 20, hop_);
    double on = 0, off = 0;
    std::size_t onCount = 0, offCount = 0;
    double at = static_cast<double>(keying.start);
    for (std::size_t i = 0; i < keying.lengths.size(); ++i) {
      const auto from = static_cast<std::size_t>(at), to = std::min(level.size(), static_cast<std::size_t>(at + keying.lengths[i]));
      for (std::size_t t = from; t < to; ++t) {
        const double power = static_cast<double>(level[t]) * level[t];
        if (i % 2 == 0) on += power, ++onCount;
        else off += power, ++offCount;
      }
      at += keying.lengths[i];
    }
    if (onCount > 0 && offCount > 0 && off > 0)
      station.snrDecibels = 10 * std::log10(std::max(on / onCount - off / offCount, 1e-30) / (off / offCount));
    found.push_back(std::move(station));
  }
  std::sort(found.begin(), found.end(), [](const Station& a, const Station& b) { return a.frequency < b.frequency; });
  return found;
}
