#include "timing.hpp"

#include <algorithm>
#include <cstdlib>
#include <array>
#include <cmath>
#include <numbers>

namespace {

double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2), values.end());
  return values[values.size() / 2];
}

// The median of `values` ranked from the `from`th to before the `to`th
// (the shortest half, the longest third).
double medianOfRanks(std::vector<double> values, std::size_t from, std::size_t to) {
  std::sort(values.begin(), values.end());
  return median(std::vector<double>(values.begin() + static_cast<std::ptrdiff_t>(from),
                                    values.begin() + static_cast<std::ptrdiff_t>(to)));
}

// Two groups of log lengths (k-means from the 10th and 90th percentiles):
// their centres, shorter first.
std::array<double, 2> twoGroups(std::vector<double> logs) {
  std::sort(logs.begin(), logs.end());
  std::array<double, 2> centre{logs[logs.size() / 10], logs[logs.size() * 9 / 10]};
  for (int round = 0; round < 30; ++round) {
    std::array<double, 2> sum{0, 0};
    std::array<std::size_t, 2> count{0, 0};
    for (double x : logs) {
      const int group = std::abs(x - centre[0]) <= std::abs(x - centre[1]) ? 0 : 1;
      sum[group] += x;
      ++count[group];
    }
    for (int g = 0; g < 2; ++g)
      if (count[g] > 0) centre[g] = sum[g] / static_cast<double>(count[g]);
  }
  return centre;
}

// The spread (standard deviation of the log length) that timing jitter
// gives a mark or a space, at least kLeastSpread (a machine-keyed
// recording measures near 0: a floor keeps its laws from claiming
// certainty). Chosen when the timing was written, not tuned since.
constexpr double kLeastSpread = 0.12;

// The three kinds of space, as normal laws of the log of their length in
// dots of their neighbourhood.
struct SpaceKind {
  double centre;
  double spread;
  double prior;
};
using SpaceKinds = std::array<SpaceKind, 3>;  // by Gap

// Minus the log of a normal density (without its constant) plus the prior.
double fitCost(double x, const SpaceKind& kind) {
  const double z = (x - kind.centre) / kind.spread;
  return 0.5 * z * z + std::log(kind.spread) - std::log(kind.prior);
}

// No kind is ever ruled out: each keeps this much probability (chosen with
// kLeastSpread; bench/listening.py dev's compressed spacing measures it).
constexpr double kFloor = 0.02;

// The probability of each kind for a space of log length `x`, before the floor.
std::array<double, 3> posterior(double x, const SpaceKinds& kinds) {
  std::array<double, 3> cost{};
  for (int k = 0; k < 3; ++k) cost[k] = fitCost(x, kinds[k]);
  const double least = *std::min_element(cost.begin(), cost.end());
  double total = 0;
  for (double& c : cost) total += (c = std::exp(least - c));
  for (double& c : cost) c /= total;
  return cost;
}

constexpr double kShortestInsideLetter = -0.7;  // log dots: half a dot

// The sender's own spacing, learnt from the spaces (expectation-
// maximisation) from `kinds`: a gap inside a letter is one dot give or take
// the jitter (keyers time it well), or shorter (to kShortestInsideLetter)
// where the level's window shortens the spaces, and no longer than
// `longestInside`; a word gap stays longer than a letter gap, and neither
// law grows narrower than the jitter. The share of the spaces each law
// takes is set in `shares`.
SpaceKinds learnSpacingFrom(SpaceKinds kinds, const std::vector<double>& logDots, double jitter,
                            double longestInside, std::array<double, 3>& shares) {
  std::array<double, 3> weight{};
  for (int round = 0; round < 30 && logDots.size() >= 8; ++round) {
    std::array<double, 3> sum{}, squares{};
    weight = {};
    for (double x : logDots) {
      const std::array<double, 3> p = posterior(x, kinds);
      for (int k = 0; k < 3; ++k) {
        weight[k] += p[k];
        sum[k] += p[k] * x;
        squares[k] += p[k] * x * x;
      }
    }
    for (int k = 0; k < 3; ++k) {
      if (weight[k] < 1) continue;
      const double centre = sum[k] / weight[k];
      kinds[k].centre = centre;
      kinds[k].spread = std::max(jitter, std::sqrt(std::max(0.0, squares[k] / weight[k] - centre * centre)));
    }
    kinds[0].centre = std::clamp(kinds[0].centre, kShortestInsideLetter, longestInside);
    kinds[0].spread = jitter;
    kinds[1].centre = std::max(kinds[1].centre, kinds[0].centre + jitter);
    kinds[2].centre = std::max(kinds[2].centre, kinds[1].centre + jitter);
  }
  for (int k = 0; k < 3; ++k) shares[k] = logDots.empty() ? (k == 0) : weight[k] / static_cast<double>(logDots.size());
  return kinds;
}

// The spacing learnt from the standard one, three and seven dots, with
// shares of the spaces as in English text, the gap inside a letter held to
// a dot or less: letting it shorten took bench/listening.py dev's
// compressed spacing at 6 dB from 72.5% to 75% of sentences; letting it
// grow lost them to the letter gaps of one to one and a half dots. But a
// light keyer's spaces inside letters are longer than a dot (unixcw's cw
// -k 45 at 16 wpm: 1.3 to 1.5 dots, its letter gaps 3.5): the law inside
// letters, held to a dot, then takes almost none of them, the letter gaps'
// law takes them and the word gaps' law the letter gaps, every element
// read as its own letter. Where the law inside letters takes under
// kLeastInsideShare of the spaces (a sender keys about two a character
// inside its letters), the spacing is learnt again, free to grow to
// kLongestInsideLetter (cw -k 40: 1.9 dots), from the standard spacing
// stretched to put the gap inside a letter at the shorter half's median.
constexpr double kLeastInsideShare = 0.25;
const double kLongestInsideLetter = std::log(2.0);
// A sender who stretches the gaps between letters (unixcw's cw -g 3: six
// dots, its word gaps ten) keys them nearer the standard word gap than the
// letter gap: the word gaps' law takes them, the letter gaps' law the
// longer spaces inside letters, and every letter is read as a word, or
// worse. A sender keys about three spaces a character, one between
// letters, and a word gap in ten or more spaces: where the word gaps' law
// takes over kMostWordShare of them, the spacing is learnt again from the
// standard one stretched to put the letter gap at the longest third's
// median. (How well each fits does not choose: the three laws fitted as
// they first fell, one of them taking the longer spaces inside letters,
// fit such a sender's spaces closer than the two kinds it keys.) The
// price: a window of one-letter words alone ("r r r") reads as one word.
constexpr double kMostWordShare = 0.2;
SpaceKinds stretchedWhereWordsTakeLetters(const SpaceKinds& learnt, const std::array<double, 3>& shares,
                                          const SpaceKinds& standard, const std::vector<double>& logDots,
                                          double jitter, double longestInside) {
  if (shares[2] <= kMostWordShare || logDots.size() < 8) return learnt;
  SpaceKinds stretched = standard;
  const double by = std::max(0.0, medianOfRanks(logDots, logDots.size() * 2 / 3, logDots.size()) - standard[1].centre);
  for (std::size_t k = 1; k < 3; ++k) stretched[k].centre += by;
  std::array<double, 3> stretchedShares{};
  return learnSpacingFrom(stretched, logDots, jitter, longestInside, stretchedShares);
}
SpaceKinds learnSpacing(const std::vector<double>& logDots, double jitter) {
  const SpaceKinds standard{{{0.0, jitter, 0.65}, {std::log(3.0), 0.35, 0.27}, {std::log(7.0), 0.35, 0.08}}};
  std::array<double, 3> shares{};
  const SpaceKinds kinds = learnSpacingFrom(standard, logDots, jitter, 0.0, shares);
  if (shares[0] >= kLeastInsideShare || logDots.size() < 8)
    return stretchedWhereWordsTakeLetters(kinds, shares, standard, logDots, jitter, 0.0);
  SpaceKinds light = standard;
  const double inside =
      std::clamp(medianOfRanks(logDots, 0, logDots.size() / 2), kShortestInsideLetter, kLongestInsideLetter);
  for (SpaceKind& kind : light) kind.centre += inside;
  const SpaceKinds lightKinds = learnSpacingFrom(light, logDots, jitter, kLongestInsideLetter, shares);
  return stretchedWhereWordsTakeLetters(lightKinds, shares, light, logDots, jitter, kLongestInsideLetter);
}

GapEvidence::Costs spaceCosts(double logDots, const SpaceKinds& kinds) {
  const std::array<double, 3> p = posterior(logDots, kinds);
  GapEvidence::Costs costs{};
  for (int k = 0; k < 3; ++k) costs[k] = static_cast<float>(-std::log((1 - 3 * kFloor) * p[k] + kFloor));
  return costs;
}

// Each space in dots of its neighbourhood (log), after `loss` ms are
// given back to the marks on each side, with the spacing learnt from them
// and how well it fits: the log likelihood of the spaces as measured (so
// that readings with different losses compare).
struct SpacesRead {
  std::vector<double> logDots;
  SpaceKinds kinds;
  double fit = 0;
  double dot = 0;  // ms, the median dot
};

double logDensity(double x, const SpaceKinds& kinds) {
  double density = 0;
  for (const SpaceKind& kind : kinds) {
    const double z = (x - kind.centre) / kind.spread;
    density += kind.prior * std::exp(-0.5 * z * z) / (kind.spread * std::sqrt(2 * std::numbers::pi));
  }
  return std::log(density + 1e-300);
}

SpacesRead readSpaces(const Keying& keying, const std::vector<double>& dotMarks, const std::vector<double>& loss,
                      double jitter) {
  SpacesRead read;
  std::vector<double> dots(dotMarks.size()), given;
  for (std::size_t i = 0; i < dots.size(); ++i) dots[i] = dotMarks[i] + loss[i];
  for (std::size_t i = 0; i + 1 < dots.size(); ++i) {
    const double space = std::max(keying.spaceAfter(i) - 0.5 * (loss[i] + loss[i + 1]), 1.0);
    given.push_back(space);
    read.logDots.push_back(std::log(std::max(space / std::sqrt(dots[i] * dots[i + 1]), 0.05)));
  }
  read.kinds = learnSpacing(read.logDots, jitter);
  for (std::size_t i = 0; i < given.size(); ++i) read.fit += logDensity(read.logDots[i], read.kinds) - std::log(given[i]);
  read.dot = median(dots);
  return read;
}

// How much better (nats a space) the spacing must fit with the soft edges'
// loss given back for that reading to be taken. Measured on development
// recordings: ebook2cw's at 30, 40 and 50 wpm (bench/hearing.py dev) gain
// 1.3 to 2.1 nats a space from it, bench/listening.py dev's compressed
// spacing at most 0.23 (and reads worse with it: 14 of 20 first lines
// right at 15% jitter, 10 dB, against 9 when a total gain of 2 nats sufficed).
constexpr double kEdgeLossEvidencePerSpace = 0.5;

}  // namespace

double dotLengthOf(const Keying& keying) {
  if (keying.marks() == 0) return 0;
  std::vector<double> logs;
  for (std::size_t i = 0; i < keying.marks(); ++i) logs.push_back(std::log(std::max(keying.mark(i), 1.0)));
  const std::array<double, 2> centre = twoGroups(logs);
  if (centre[1] - centre[0] >= std::log(2.0)) return std::exp(centre[0]);
  // One group only: dots or dashes, told by the shorter half of the spaces
  // (inside letters, about one dot whatever the sender's spacing).
  std::vector<double> spaces;
  for (std::size_t i = 0; i + 1 < keying.marks(); ++i) spaces.push_back(keying.spaceAfter(i));
  std::sort(spaces.begin(), spaces.end());
  spaces.resize((spaces.size() + 1) / 2);
  const double marks = std::exp((centre[0] + centre[1]) / 2);
  const double space = spaces.empty() ? marks : median(spaces);
  return marks > 2 * space ? marks / 3 : marks;
}

Heard readKeying(const Keying& keying) {
  Heard heard;
  const std::size_t marks = keying.marks();
  if (marks == 0) return heard;
  const double dot = dotLengthOf(keying);
  const double split = std::log(dot * std::sqrt(3.0));  // between a dot and a dash of the whole recording
  std::vector<double> logs(marks);
  for (std::size_t i = 0; i < marks; ++i) logs[i] = std::log(std::max(keying.mark(i), 1.0));

  // Each mark judged by the dots and dashes of the 25 marks around it:
  // first where its dot and dash lengths lie, then how much lengths waver
  // (the spread of the dots about their local length), then the odds of a
  // dash: two normal laws of the log length with that spread. 25 marks are
  // about five words: enough for both kinds of mark in any text, short
  // enough to follow a hand that speeds up (chosen, not tuned).
  constexpr std::size_t kNear = 12;
  std::vector<double> localDot(marks), localDash(marks);
  std::vector<double> dotLogs;
  for (std::size_t i = 0; i < marks; ++i) {
    std::vector<double> dots, dashes;
    for (std::size_t j = i >= kNear ? i - kNear : 0; j < std::min(marks, i + kNear + 1); ++j)
      (logs[j] < split ? dots : dashes).push_back(logs[j]);
    const double dotHere = dots.size() >= 2 ? median(dots) : dashes.size() >= 2 ? median(dashes) - std::log(3.0)
                                                                                 : std::log(dot);
    const double dashHere = std::max(dashes.size() >= 2 ? median(dashes) : dotHere + std::log(3.0), dotHere + std::log(2.0));
    localDot[i] = dotHere;
    localDash[i] = dashHere;
    if (logs[i] < 0.5 * (dotHere + dashHere)) dotLogs.push_back(logs[i] - dotHere);
  }
  double spread = 0;
  for (double x : dotLogs) spread += x * x;
  const double jitter = std::max(kLeastSpread, dotLogs.size() > 4 ? std::sqrt(spread / static_cast<double>(dotLogs.size())) : 0.2);
  // Soft edges (a keyer's rise and fall, the level's window) take the same
  // few ms from every mark and give them to the spaces: a dash is then more
  // than three dots. What a dash has beyond three dots, halved, is that
  // loss. (At 20 wpm it is a tenth of a dot; at 40 wpm a third, enough to
  // read every gap inside a letter as a letter gap.) But a dash of more
  // than three dots may be the sender's own weighting, or the medians'
  // jitter: the spaces are read both ways, with the loss given back and
  // without, and the reading whose spacing fits them better is kept.
  std::vector<double> loss(marks), dotMarks(marks);
  for (std::size_t i = 0; i < marks; ++i) {
    const double between = 0.5 * (localDot[i] + localDash[i]);
    const double odds = (logs[i] - between) * (localDash[i] - localDot[i]) / (jitter * jitter);
    heard.dashProbability.push_back(static_cast<float>(1 / (1 + std::exp(-std::clamp(odds, -50.0, 50.0)))));
    heard.morse.push_back(odds > 0 ? '-' : '.');
    dotMarks[i] = std::exp(localDot[i]);
    loss[i] = std::clamp((std::exp(localDash[i]) - 3 * dotMarks[i]) / 2, 0.0, dotMarks[i]);
  }
  const SpacesRead asMeasured = readSpaces(keying, dotMarks, std::vector<double>(marks, 0.0), jitter);
  const SpacesRead lossGiven = readSpaces(keying, dotMarks, loss, jitter);
  const double evidence = kEdgeLossEvidencePerSpace * static_cast<double>(asMeasured.logDots.size());
  const SpacesRead& spaces = lossGiven.fit > asMeasured.fit + evidence ? lossGiven : asMeasured;
  heard.dotSeconds = spaces.dot / 1000;
  heard.letterGapSeconds = std::exp(spaces.kinds[static_cast<std::size_t>(Gap::letter)].centre) * heard.dotSeconds;
  heard.wordGapSeconds = std::exp(spaces.kinds[static_cast<std::size_t>(Gap::word)].centre) * heard.dotSeconds;
  for (double x : spaces.logDots) heard.gapCosts.push_back(spaceCosts(x, spaces.kinds));
  return heard;
}
