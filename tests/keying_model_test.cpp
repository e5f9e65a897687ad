// The keying decoder against a literal scorer: every keying of a short
// stretch enumerated and scored segment by segment.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <functional>
#include <limits>
#include <random>
#include <vector>

#include "keying_model.hpp"
#include "random_keying.hpp"

namespace {

// Every way to cover `steps` steps with segments (a mark never next to a
// mark, a space after a mark either a space or idle, quiet before the first
// mark idle), within the model's longest mark and space: the best score.
double bestByEnumeration(const KeyingModel& model, const KeyingEvidence& evidence) {
  const std::size_t steps = evidence.steps();
  double best = -std::numeric_limits<double>::infinity();
  std::vector<KeyingSegment> segments;
  std::function<void(std::size_t, bool)> extend = [&](std::size_t at, bool lastWasMark) {
    if (at == steps) {
      best = std::max(best, scoreOf(segments, model, evidence));
      return;
    }
    const std::size_t left = steps - at;
    if (!lastWasMark) {
      for (std::size_t length = 1; length <= std::min(left, model.longestMark()); ++length) {
        segments.push_back({at, length, true});
        extend(at + length, true);
        segments.pop_back();
      }
    }
    if (lastWasMark || segments.empty()) {
      for (std::size_t length = 1; length <= left; ++length) {
        const bool opening = segments.empty();
        if (!opening && length <= model.longestSpace()) {
          segments.push_back({at, length, false});
          extend(at + length, false);
          segments.pop_back();
        }
        if (opening || length >= model.shortestIdle()) {
          segments.push_back({at, length, false, true});
          extend(at + length, false);
          segments.pop_back();
        }
      }
    }
  };
  extend(0, false);
  return best;
}

// Weak tones leave most marks to be weighed, strong ones let the decoder
// skip most by their bound: both must find the best keying.
TEST(KeyingModel, TheViterbiPathIsTheBestOfEveryKeying) {
  std::mt19937 rng(38);
  for (int trial = 0; trial < 60; ++trial) {
    const std::size_t stepMs = 3, steps = 10 + trial % 5;
    const float level = trial < 40 ? 1.5f : 4.0f;
    const std::vector<std::complex<float>> sums = randomSums(steps * stepMs, rng, level);
    std::vector<double> amplitude(steps, level * (0.5 + 0.03 * (trial % 7))), noise(steps, 1.0);
    const KeyingEvidence evidence(sums, stepMs, noise, amplitude);
    const KeyingModel model(2.0 + trial % 3, stepMs);
    const KeyingPath path = likeliestKeying(model, evidence);
    const double literal = bestByEnumeration(model, evidence);
    EXPECT_NEAR(path.score, literal, 1e-9 * std::abs(literal)) << "trial " << trial;
    EXPECT_NEAR(scoreOf(path.segments, model, evidence), path.score, 1e-9 * std::abs(literal)) << "trial " << trial;
    std::size_t covered = 0;
    for (const KeyingSegment& segment : path.segments) {
      EXPECT_EQ(segment.from, covered);
      covered += segment.steps;
    }
    EXPECT_EQ(covered, steps);
  }
}

TEST(KeyingModel, TheMarkBoundsAreNeverUnderTheRatio) {
  std::mt19937 rng(7);
  for (int trial = 0; trial < 20; ++trial) {
    const std::size_t stepMs = 1 + trial % 4, steps = 400;
    const float level = 0.5f + 0.4f * static_cast<float>(trial);
    const std::vector<std::complex<float>> sums = randomSums(steps * stepMs, rng, level);
    std::vector<double> amplitude, noise;
    for (std::size_t k = 0; k < steps; ++k) {
      amplitude.push_back(level * (0.3 + 0.002 * static_cast<double>(k)));
      noise.push_back(0.7 + 0.001 * static_cast<double>(k));
    }
    const KeyingEvidence evidence(sums, stepMs, noise, amplitude);
    std::uniform_int_distribution<std::size_t> at(0, steps);
    for (int range = 0; range < 500; ++range) {
      std::size_t from = at(rng), to = at(rng);
      if (from == to) continue;
      if (from > to) std::swap(from, to);
      const double ratio = evidence.markRatio(from, to);
      ASSERT_GE(evidence.markBound(from, to), ratio) << trial << ": " << from << "-" << to;
      ASSERT_GE(evidence.markBound(from, to), evidence.pieceRatio(from, to)) << trial << ": " << from << "-" << to;
      // Asked for the ratio itself or less, the tighter bound may not refuse it.
      ASSERT_EQ(evidence.markRatioFrom(from, to, ratio), ratio) << trial << ": " << from << "-" << to;
      ASSERT_EQ(evidence.markRatioFrom(from, to, ratio - 1), ratio) << trial << ": " << from << "-" << to;
      const double above = evidence.markRatioFrom(from, to, ratio + 1);
      ASSERT_TRUE(above == ratio || above == -std::numeric_limits<double>::infinity());
    }
  }
}

TEST(KeyingModel, BesselLogMatchesTheSeries) {
  for (double x : {0.0, 0.5, 2.0, 3.7, 3.8, 10.0, 50.0, 400.0}) {
    double term = 1, sum = 1;
    for (int k = 1; k < 2000 && x < 100; ++k) sum += (term *= (x / 2) * (x / 2) / (k * k));
    const double expected = x < 100 ? std::log(sum) : x - 0.5 * std::log(2 * M_PI * x) + std::log1p(1 / (8 * x));
    EXPECT_NEAR(logBesselI0(x), expected, 1e-6 * std::max(1.0, expected)) << x;
  }
}

}  // namespace
