#pragma once

#include <algorithm>
#include <complex>
#include <cstddef>
#include <functional>
#include <initializer_list>
#include <limits>
#include <random>
#include <vector>

#include "keying_model.hpp"

// What the keying decoders' tests share: random tones, and every keying
// of a short stretch.

// A tone of `level` keyed at random every 6 ms, in noise of σ = 1: one
// I/Q sum a millisecond.
inline std::vector<std::complex<float>> randomSums(std::size_t ms, std::mt19937& rng, float level = 1.5f) {
  std::normal_distribution<float> noise(0, 1);
  std::bernoulli_distribution keyed(0.5);
  std::vector<std::complex<float>> sums;
  bool down = keyed(rng);
  for (std::size_t t = 0; t < ms; ++t) {
    if (t % 6 == 0) down = keyed(rng);
    sums.emplace_back((down ? level : 0.0f) + noise(rng), noise(rng));
  }
  return sums;
}

// The best `score` of every way to cover `steps` steps with segments (a
// mark never next to a mark, a space after a mark a space or idle, quiet
// before the first mark idle), within the model's longest mark and space:
// each mark of each of `markKinds`, each space after a mark of each of
// `spaceKinds` (idle unread).
inline double bestByEnumeration(std::size_t steps, const KeyingModel& model,
                                const std::function<double(const std::vector<KeyingSegment>&)>& score,
                                std::initializer_list<SegmentKind> markKinds = {SegmentKind::unread},
                                std::initializer_list<SegmentKind> spaceKinds = {SegmentKind::unread}) {
  double best = -std::numeric_limits<double>::infinity();
  std::vector<KeyingSegment> segments;
  const auto tryWith = [&](const KeyingSegment& segment, bool mark, auto& extend) {
    segments.push_back(segment);
    extend(segment.from + segment.steps, mark, extend);
    segments.pop_back();
  };
  const auto extend = [&](std::size_t at, bool lastWasMark, auto& self) -> void {
    if (at == steps) {
      best = std::max(best, score(segments));
      return;
    }
    const std::size_t left = steps - at;
    if (!lastWasMark)
      for (std::size_t length = 1; length <= std::min(left, model.longestMark()); ++length)
        for (const SegmentKind kind : markKinds) tryWith({at, length, true, false, kind}, true, self);
    if (!lastWasMark && !segments.empty()) return;
    const bool opening = segments.empty();
    for (std::size_t length = 1; length <= left; ++length) {
      if (!opening && length <= model.longestSpace())
        for (const SegmentKind kind : spaceKinds) tryWith({at, length, false, false, kind}, false, self);
      if (opening || length >= model.shortestIdle()) tryWith({at, length, false, true}, false, self);
    }
  };
  extend(0, false, extend);
  return best;
}

// A random trial of the keying decoders: `steps` steps of 3 ms, a weak
// tone (most marks left to be weighed) or a strong one (most skipped by
// their bound), and a model of dots of 2 to 4 ms.
struct KeyingTrial {
  KeyingEvidence evidence;
  KeyingModel model;
};
inline KeyingTrial randomTrial(int trial, std::size_t steps, bool strong, std::mt19937& rng) {
  constexpr std::size_t kStepMs = 3;
  const float level = strong ? 4.0f : 1.5f;
  const std::vector<std::complex<float>> sums = randomSums(steps * kStepMs, rng, level);
  const std::vector<double> amplitude(steps, level * (0.5 + 0.03 * (trial % 7))), noise(steps, 1.0);
  // Every fourth trial on a machine's units: a step each, whole lengths.
  if (trial % 4 == 3) {
    KeyingPriors units;
    units.letterDots = 3 + trial % 3;
    units.idleMeanMs = 50;
    return {KeyingEvidence(sums, kStepMs, noise, amplitude),
            KeyingModel(1.0, 1, units, KeyingModel::Lengths::whole)};
  }
  return {KeyingEvidence(sums, kStepMs, noise, amplitude), KeyingModel(2.0 + trial % 3, kStepMs)};
}

// Whether `path`'s segments follow each other from step 0 to `steps`.
inline bool coversEachStepOnce(const KeyingPath& path, std::size_t steps) {
  std::size_t covered = 0;
  for (const KeyingSegment& segment : path.segments) {
    if (segment.from != covered) return false;
    covered += segment.steps;
  }
  return covered == steps;
}
