#include "sure_gaps.hpp"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <utility>

#include "alphabet.hpp"

namespace {

// The runs of marks between sure gaps (and the ends): [begin, end) each.
std::vector<std::pair<std::size_t, std::size_t>> runsBetweenSureGaps(const Heard& heard) {
  std::vector<std::pair<std::size_t, std::size_t>> runs;
  std::size_t begin = 0;
  for (std::size_t i = 1; i <= heard.morse.size(); ++i)
    if (i == heard.morse.size() || isGap(sureGapOf(heard.gapCosts[i - 1]))) {
      runs.emplace_back(begin, i);
      begin = i;
    }
  return runs;
}

}  // namespace

std::string signalWithSureGaps(const Heard& heard) {
  std::string text;
  for (std::size_t i = 0; i < heard.morse.size(); ++i) {
    if (i > 0) {
      const SureGap sure = sureGapOf(heard.gapCosts[i - 1]);
      if (sure == SureGap::word) text += " / ";
      else if (isGap(sure)) text += " ";
    }
    text.push_back(heard.morse[i]);
  }
  return text;
}

std::vector<GapEvidence::Costs> honouringSureGaps(const Heard& heard, Holding holding) {
  std::vector<GapEvidence::Costs> costs = heard.gapCosts;
  const auto atLeast = [](float& cost, float least) { cost = std::max(cost, least); };
  for (GapEvidence::Costs& gap : costs) {
    const SureGap sure = sureGapOf(gap);
    if (isGap(sure)) atLeast(gap[static_cast<int>(Gap::none)], kSureGapCost);
    if (sure == SureGap::word) atLeast(gap[static_cast<int>(Gap::letter)], kSureGapCost);
  }
  const auto runs = runsBetweenSureGaps(heard);
  const auto isCharacter = [&](const std::pair<std::size_t, std::size_t>& run) {
    return Alphabet::international().characterOf(
               std::string_view(heard.morse).substr(run.first, run.second - run.first)) != nullptr;
  };
  const auto characters = static_cast<double>(std::count_if(runs.begin(), runs.end(), isCharacter));
  if (characters < kRunsThatAreCharacters * static_cast<double>(runs.size())) return costs;
  // The sender's letter gaps stand apart, so one heard surely is one.
  const float held = holding == Holding::firmly ? GapEvidence::kImpossible : kSureGapCost;
  for (std::size_t b = 1; b < heard.morse.size(); ++b)
    if (sureGapOf(heard.gapCosts[b - 1]) == SureGap::letter) atLeast(costs[b - 1][static_cast<int>(Gap::word)], held);
  for (const auto& run : runs)
    if (isCharacter(run))
      for (std::size_t inside = run.first + 1; inside < run.second; ++inside) {
        atLeast(costs[inside - 1][static_cast<int>(Gap::letter)], held);
        atLeast(costs[inside - 1][static_cast<int>(Gap::word)], held);
      }
  return costs;
}
