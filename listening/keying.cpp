#include "keying.hpp"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>

std::vector<float> levelOf(std::span<const std::complex<float>> sums, std::size_t span, std::size_t hop) {
  const std::size_t blocks = sums.size();
  span = std::max<std::size_t>(1, span);
  std::vector<float> level(blocks);
  std::complex<double> running = 0.0;
  const double scale = 2.0 / static_cast<double>(span * std::max<std::size_t>(1, hop));
  for (std::size_t b = 0; b < blocks; ++b) {
    running += std::complex<double>(sums[b]);
    if (b >= span) running -= std::complex<double>(sums[b - span]);
    // The window centred on the block.
    const std::size_t at = b >= span / 2 ? b - span / 2 : 0;
    level[at] = static_cast<float>(std::abs(running) * scale);
  }
  for (std::size_t b = blocks >= span / 2 ? blocks - span / 2 : 0; b < blocks; ++b) level[b] = level[b > 0 ? b - 1 : 0];
  return level;
}

namespace {

float percentile(std::vector<float> values, double fraction) {
  const auto at = static_cast<std::ptrdiff_t>(fraction * static_cast<double>(values.size() - 1));
  std::nth_element(values.begin(), values.begin() + at, values.end());
  return values[static_cast<std::size_t>(at)];
}

// Midway between the tone's level and the noise's, or nothing when the two
// are too close to tell a tone at all.
struct Levels {
  float tone, noise;
  bool toneHeard() const { return tone > kToneOverNoise * noise && tone > 1e-4f; }
  float threshold() const { return 0.5f * (tone + noise); }
};

// The 90th and 10th percentiles of level[from, to), as percentile() takes
// them: once the 90th is in place, every value before it is no greater, so
// the 10th lies among them.
Levels levelsOf(const std::vector<float>& level, std::size_t from, std::size_t to, std::vector<float>& part) {
  part.assign(level.begin() + static_cast<std::ptrdiff_t>(from), level.begin() + static_cast<std::ptrdiff_t>(to));
  const auto last = static_cast<double>(part.size() - 1);
  const auto high = part.begin() + static_cast<std::ptrdiff_t>(0.9 * last);
  const auto low = part.begin() + static_cast<std::ptrdiff_t>(0.1 * last);
  std::nth_element(part.begin(), high, part.end());
  std::nth_element(part.begin(), low, high);
  return {*high, *low};
}

}  // namespace

Keying keyingOf(const std::vector<float>& level, std::size_t reach) {
  Keying keying;
  if (level.empty()) return keying;
  // The levels of every 250 ms from those within `reach` around it; where
  // no tone is near, the median levels of the stretches that hold one. A
  // threshold never sits below twice the held noise floor (a faded stretch
  // whose own floor is silence), and the level must rise 10% above it to
  // start a mark and fall 20% below to end one. These were chosen when the
  // keying was written, not tuned since; bench/radio.py and bench/hearing.py
  // (development sets) measure a change.
  constexpr std::size_t kStep = 250;
  constexpr float kLeastOverHeldNoise = 2.0f, kRise = 1.1f, kFall = 0.8f;
  std::vector<Levels> near;
  std::vector<float> tones, noises, part;
  for (std::size_t at = 0; at < level.size(); at += kStep) {
    const std::size_t from = at >= reach ? at - reach : 0;
    const std::size_t to = std::min(level.size(), at + kStep + reach);
    near.push_back(levelsOf(level, from, to, part));
    if (near.back().toneHeard()) {
      tones.push_back(near.back().tone);
      noises.push_back(near.back().noise);
    }
  }
  if (tones.empty()) {
    const Levels whole = levelsOf(level, 0, level.size(), part);
    if (!whole.toneHeard()) return keying;
    tones.push_back(whole.tone);
    noises.push_back(whole.noise);
  }
  const Levels held{percentile(tones, 0.5), percentile(noises, 0.5)};
  std::vector<float> thresholds;
  for (const Levels& here : near)
    thresholds.push_back(here.toneHeard() ? std::max(here.threshold(), held.noise * kLeastOverHeldNoise)
                                          : held.threshold());
  bool down = false;
  std::size_t since = 0;
  for (std::size_t t = 0; t < level.size(); ++t) {
    const float threshold = thresholds[t / kStep];
    const bool next = down ? level[t] > kFall * threshold : level[t] > kRise * threshold;
    if (next == down) continue;
    if (next) {
      if (keying.lengths.empty()) keying.start = t;
      else keying.lengths.push_back(static_cast<double>(t - since));
    } else {
      keying.lengths.push_back(static_cast<double>(t - since));
    }
    down = next;
    since = t;
  }
  if (down) keying.lengths.push_back(static_cast<double>(level.size() - since));
  return keying;
}

Keying withoutGlitches(const Keying& keying, double shortest) {
  Keying cleaned;
  cleaned.start = keying.start;
  std::vector<double>& out = cleaned.lengths;
  for (std::size_t i = 0; i < keying.lengths.size(); ++i) {
    const double length = keying.lengths[i];
    const bool isMark = i % 2 == 0;
    // A short piece joins its neighbours: the piece before (the other kind)
    // and the one after grow into one.
    if (length < shortest && i > 0 && i + 1 < keying.lengths.size() && !out.empty()) {
      out.back() += length + keying.lengths[i + 1];
      ++i;
      continue;
    }
    if (length < shortest && isMark && (i == 0 || i + 1 == keying.lengths.size())) {
      // A short mark at either end: dropped with the space beside it.
      if (i == 0 && i + 1 < keying.lengths.size()) {
        cleaned.start += static_cast<std::size_t>(length + keying.lengths[i + 1]);
        ++i;
      } else if (!out.empty()) {
        out.pop_back();
      }
      continue;
    }
    out.push_back(length);
  }
  if (!out.empty() && out.size() % 2 == 0) out.pop_back();  // ends on a mark
  return cleaned;
}

std::vector<MarkSpan> markSpans(const Keying& keying) {
  std::vector<MarkSpan> marks;
  double at = static_cast<double>(keying.start);
  for (std::size_t i = 0; i < keying.lengths.size(); ++i) {
    if (i % 2 == 0) marks.push_back({at, at + keying.lengths[i]});
    at += keying.lengths[i];
  }
  return marks;
}
