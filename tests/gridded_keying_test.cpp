#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "gridded_keying.hpp"
#include "keyer.hpp"
#include "keying_model.hpp"
#include "listener.hpp"
#include "test_support.hpp"

namespace {

std::vector<double> startsMs(const Keyed& keyed) {
  std::vector<double> starts;
  for (double start : keyed.markStarts) starts.push_back(start * 1000);
  return starts;
}

const std::string kLine = "cq cq de k1abc k1abc pse k";

}  // namespace

// A machine's mark starts give its unit to a small fraction of a
// millisecond and its grid's place, even with some starts off it; a hand's
// timing, each length its own, gives none.
TEST(GriddedKeying, AMachinesStartsLieOnOneGrid) {
  KeyerSettings settings;
  settings.wordsPerMinute = 22;
  const Keyed keyed = keyText(kLine, settings);
  std::vector<double> starts = startsMs(keyed);
  const double unit = 1200 / settings.wordsPerMinute;
  // Starts read a millisecond or two off, and a few the noise made.
  for (std::size_t i = 0; i < starts.size(); ++i) starts[i] += static_cast<double>(i % 5) - 2;
  for (std::size_t i = 7; i < starts.size(); i += 11) starts[i] += unit * 0.45;
  std::sort(starts.begin(), starts.end());
  const std::optional<KeyingGrid> grid = gridOf(starts, unit * 1.07);
  ASSERT_TRUE(grid);
  EXPECT_NEAR(grid->unitMs, unit, 0.05);
  const double offset = std::remainder(keyed.markStarts.front() * 1000 - grid->startMs, grid->unitMs);
  EXPECT_NEAR(offset, 0, 1.0);

  settings.jitter = 0.25;
  EXPECT_FALSE(gridOf(startsMs(keyText(kLine, settings)), unit));
  EXPECT_FALSE(gridOf({100, 160, 220}, 60)) << "too few marks";
}

// Read on its grid, a machine's keying in deep noise (about -10 dB in
// 2.4 kHz) loses a third fewer elements than read with free lengths (9
// against 15 of 268), and keeps 95% of them or more.
TEST(GriddedKeying, OnItsGridAMachinesKeyingLosesLess) {
  const std::string sent = elementsOf(kLine);
  std::size_t onGrid = 0, free = 0;
  for (unsigned seed = 1; seed <= 4; ++seed) {
    KeyerSettings settings;
    settings.snrDecibels = -3;
    settings.seed = seed;
    const Keyed keyed = keyText(kLine, settings);
    for (const bool grid : {true, false}) {
      ListenSettings listen;
      listen.softKeying.readOnGrid = grid;
      const Heard heard = listenTo(keyed.samples, settings.rate, listen).heard;
      (grid ? onGrid : free) += editDistance(heard.morse, sent);
    }
  }
  EXPECT_LT(3 * onGrid, 2 * free) << onGrid << " against " << free;
  EXPECT_LE(onGrid, 4 * sent.size() / 20) << onGrid << " of " << 4 * sent.size();
}

// On units, each law's lengths are its whole odds.
TEST(GriddedKeying, OnUnitsEachLawSumsToOne) {
  KeyingPriors priors;
  priors.letterDots = 3, priors.wordDots = 10;
  priors.dotSpread = priors.dashSpread = priors.innerSpread = priors.letterSpread = priors.wordSpread = 0.1;
  const KeyingModel model(1.0, 1, priors, KeyingModel::Lengths::whole);
  const auto total = [&](auto score, std::size_t longest) {
    double sum = 0;
    for (std::size_t s = 1; s <= longest; ++s) sum += std::exp(score(s));
    return sum;
  };
  EXPECT_NEAR(total([&](std::size_t s) { return model.dotScore(s); }, model.longestMark()), 1, 1e-9);
  EXPECT_NEAR(total([&](std::size_t s) { return model.dashScore(s); }, model.longestMark()), 1, 1e-9);
  EXPECT_NEAR(total([&](std::size_t s) { return model.innerScore(s); }, model.longestSpace()), 1, 1e-9);
  EXPECT_GT(model.dotScore(1), std::log(0.99));
  EXPECT_GT(model.dashScore(3), std::log(0.95));
  EXPECT_GT(model.wordScore(10), model.wordScore(8) + 2);
}

// Two transmissions, the second off the first's grid by a fraction of a
// unit after a pause: each is read on its own grid, every element kept,
// clean and in deep noise.
TEST(GriddedKeying, EachTransmissionHasItsOwnGrid) {
  const std::string first = "cq cq de k1abc k1abc k", second = "k1abc de w2xyz w2xyz k";
  const std::string sent = elementsOf(first) + elementsOf(second);
  for (const double snr : {std::numeric_limits<double>::infinity(), 2.0}) {
    KeyerSettings settings;
    settings.snrDecibels = snr;
    std::vector<float> samples = keyText(first, settings).samples;
    settings.seed = 2;
    settings.lead = 1.51;  // the pause 33.5 units
    const std::vector<float> after = keyText(second, settings).samples;
    samples.insert(samples.end(), after.begin(), after.end());
    for (const bool grid : {true, false}) {
      ListenSettings listen;
      listen.softKeying.readOnGrid = grid;
      const Heard heard = listenTo(samples, settings.rate, listen).heard;
      if (grid) EXPECT_EQ(heard.morse, sent) << "at " << snr << " dB";
      else EXPECT_LE(editDistance(heard.morse, sent), 2u) << "at " << snr << " dB, free";
    }
  }
}
