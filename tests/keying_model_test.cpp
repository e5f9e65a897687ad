// The keying decoder against a literal scorer: every keying of a short
// stretch enumerated and scored segment by segment.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <random>
#include <vector>

#include "keying_model.hpp"
#include "keying_cases.hpp"

namespace {

// Weak tones leave most marks to be weighed, strong ones let the decoder
// skip most by their bound: both must find the best keying.
TEST(KeyingModel, TheViterbiPathIsTheBestOfEveryKeying) {
  std::mt19937 rng(38);
  for (int trial = 0; trial < 60; ++trial) {
    const std::size_t steps = 10 + trial % 5;
    // The last 20 trials use a strong tone, so the bound-skipping path is checked as well as the
    // weighed one; steps stay at 10 to 14 so enumeration stays feasible.
    const KeyingTrial random = randomTrial(trial, steps, trial >= 40, rng);
    const KeyingEvidence& evidence = random.evidence;
    const KeyingModel& model = random.model;
    const KeyingPath path = likeliestKeying(model, evidence);
    const double literal = bestByEnumeration(
        steps, model, [&](const std::vector<KeyingSegment>& s) { return scoreOf(s, model, evidence); });
    // Tolerances are relative to the literal best, so large scores are not held to an absolute
    // 1e-9.
    EXPECT_NEAR(path.score, literal, 1e-9 * std::abs(literal)) << "trial " << trial;
    // Rescoring the path's own segments must give its reported score, tying score and segments
    // together.
    EXPECT_NEAR(scoreOf(path.segments, model, evidence), path.score, 1e-9 * std::abs(literal)) << "trial " << trial;
    EXPECT_TRUE(coversEachStepOnce(path, steps)) << "trial " << trial;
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
      // Amplitude and noise drift slowly across the 400 steps, so ranges in different places see
      // different estimates.
      amplitude.push_back(level * (0.3 + 0.002 * static_cast<double>(k)));
      noise.push_back(0.7 + 0.001 * static_cast<double>(k));
    }
    const KeyingEvidence evidence(sums, stepMs, noise, amplitude);
    // Endpoints run 0 to steps inclusive; equal endpoints are skipped and reversed ones swapped,
    // so every range has from < to.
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
      // Asked for the ratio or less, markRatioFrom must give the exact ratio; asked for more, it
      // may give the ratio or minus infinity.
      ASSERT_EQ(evidence.markRatioFrom(from, to, ratio - 1), ratio) << trial << ": " << from << "-" << to;
      const double above = evidence.markRatioFrom(from, to, ratio + 1);
      ASSERT_TRUE(above == ratio || above == -std::numeric_limits<double>::infinity());
    }
  }
}

TEST(KeyingModel, BesselLogMatchesTheSeries) {
  for (double x : {0.0, 0.5, 2.0, 3.7, 3.8, 10.0, 50.0, 400.0}) {
    double term = 1, sum = 1;
    // Each series term of I0 is the last times (x/2)²/k²; the series is used only below 100, and
    // at 400 the expected value is the asymptotic form instead.
    for (int k = 1; k < 2000 && x < 100; ++k) sum += (term *= (x / 2) * (x / 2) / (k * k));
    const double expected = x < 100 ? std::log(sum) : x - 0.5 * std::log(2 * M_PI * x) + std::log1p(1 / (8 * x));
    EXPECT_NEAR(logBesselI0(x), expected, 1e-6 * std::max(1.0, expected)) << x;
  }
}

}  // namespace
