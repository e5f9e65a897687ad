#include "timing.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace {

double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2), values.end());
  return values[values.size() / 2];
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
// gives a mark or a space, at least kLeastSpread.
constexpr double kLeastSpread = 0.12;

// The three kinds of space, in dots of their neighbourhood: a gap inside a
// letter is one dot give or take the jitter; gaps between letters and words
// are wide, as senders space them as they please (standard: 3 and 7).
struct SpaceKind {
  double centre;  // log dots
  double spread;
  double prior;
};

// Minus the log of a normal density (without its constant) plus the prior.
double fitCost(double x, const SpaceKind& kind) {
  const double z = (x - kind.centre) / kind.spread;
  return 0.5 * z * z + std::log(kind.spread) - std::log(kind.prior);
}

// No kind is ever ruled out: each keeps this much probability.
constexpr double kFloor = 0.02;

GapEvidence::Costs spaceCosts(double dots, double jitter) {
  const std::array<SpaceKind, 3> kinds{{{0.0, jitter, 0.5},
                                        {std::log(2.5), 0.45, 0.35},
                                        {std::log(6.0), 0.5, 0.15}}};
  const double x = std::log(std::max(dots, 0.05));
  std::array<double, 3> cost{};
  for (int k = 0; k < 3; ++k) cost[k] = fitCost(x, kinds[k]);
  const double least = *std::min_element(cost.begin(), cost.end());
  double total = 0;
  for (double& c : cost) total += (c = std::exp(least - c));
  GapEvidence::Costs costs{};
  for (int k = 0; k < 3; ++k)
    costs[k] = static_cast<float>(-std::log((1 - 3 * kFloor) * cost[k] / total + kFloor));
  return costs;
}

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
  // dash: two normal laws of the log length with that spread.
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
  for (std::size_t i = 0; i < marks; ++i) {
    const double between = 0.5 * (localDot[i] + localDash[i]);
    const double odds = (logs[i] - between) * (localDash[i] - localDot[i]) / (jitter * jitter);
    heard.dashProbability.push_back(static_cast<float>(1 / (1 + std::exp(-std::clamp(odds, -50.0, 50.0)))));
    heard.morse.push_back(odds > 0 ? '-' : '.');
    localDot[i] = std::exp(localDot[i]);
  }
  heard.dotSeconds = median(std::vector<double>(localDot)) / 1000;

  for (std::size_t i = 0; i + 1 < marks; ++i) {
    const double dotsLong = keying.spaceAfter(i) / std::sqrt(localDot[i] * localDot[i + 1]);
    heard.gapCosts.push_back(spaceCosts(dotsLong, jitter));
  }
  return heard;
}
