/*
 * Sums the power of the filtered sums over the middles of marks and spaces into two running
 * totals, and turns their means into a signal-to-noise ratio. Calls to add may come in any order
 * and any number; snrDecibels reads the totals at any time and gives a value only once a mark and
 * a space have been counted.
 */
#include "keyed_level.hpp"

#include <algorithm>
#include <cmath>

#include "channels.hpp"

namespace {

// The lowest ratio told: under it a reading is the noise's own wander.
constexpr double kLeastSnrDecibels = -30;

}  // namespace

KeyedLevel::KeyedLevel() : KeyedLevel(channelNoiseBandwidthHz(), kSpaceEdgeMs) {}

KeyedLevel::KeyedLevel(double noiseBandwidthHz, std::size_t spaceEdgeMs)
    : noiseBandwidthHz_(noiseBandwidthHz), spaceEdgeMs_(spaceEdgeMs) {}

void KeyedLevel::add(std::span<const std::complex<float>> sums, std::size_t originMs, std::size_t fromMs,
                     std::size_t toMs, bool keyed) {
  const std::size_t edge = keyed ? kMarkEdgeMs : spaceEdgeMs_;
  // A space too short to lose both ends is dropped whole, but a mark keeps its middle millisecond:
  // a 20 ms mark with 12 ms edges (20 ≤ 24) counts one sum.
  if (toMs <= fromMs || (!keyed && toMs - fromMs <= 2 * edge)) return;
  // A mark too short to leave its ends out gives its middle.
  if (toMs - fromMs > 2 * edge) {
    fromMs += edge;
    toMs -= edge;
  } else {
    fromMs = (fromMs + toMs) / 2;
    toMs = fromMs + 1;
  }
  double& total = keyed ? on_ : off_;
  std::size_t& count = keyed ? onCount_ : offCount_;
  const std::size_t end = originMs + sums.size();
  // Clipped to the span `sums` covers, so parts outside add nothing.
  for (std::size_t t = std::max(fromMs, originMs); t < std::min(toMs, end); ++t) {
    total += std::norm(sums[t - originMs]);
    ++count;
  }
}

std::optional<double> KeyedLevel::snrDecibels() const {
  if (onCount_ == 0 || offCount_ == 0 || off_ <= 0) return std::nullopt;
  const double noise = off_ / static_cast<double>(offCount_);
  // Can come out zero or negative when marks are no louder than spaces; the floor then gives -30
  // dB.
  const double tone = markPower() - noise;
  const double floor = std::pow(10.0, kLeastSnrDecibels / 10);
  return 10 * std::log10(std::max(tone / noise * noiseBandwidthHz_ / kSnrBandHz, floor));
}

double KeyedLevel::markPower() const { return onCount_ == 0 ? 0 : on_ / static_cast<double>(onCount_); }
