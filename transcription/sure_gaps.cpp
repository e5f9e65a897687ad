/*
 * Reads what the sure gaps of a heard signal settle. signalWithSureGaps shows the symbols with
 * sure gaps as blanks, or " / " for word gaps. honouringSureGaps raises gap costs so a search
 * keeps those gaps. Where characterRuns finds characters in the runs between sure gaps, it also
 * makes sure letter gaps costly as word gaps and makes every boundary inside a character costly as
 * a gap. That cost is firmly impossible or softly kSureGapCost.
 */
#include "sure_gaps.hpp"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <utility>

#include "alphabet.hpp"

namespace {

// The runs of marks between sure gaps (and the ends).
std::vector<SymbolRun> runsBetweenSureGaps(const Heard& heard) {
  std::vector<SymbolRun> runs;
  std::size_t begin = 0;
  // i runs to the size so the last run closes at the end; gapCosts[i-1] is the gap before symbol
  // i. With a sure gap before symbol 2 of "..-", the runs are [0,2) and [2,3).
  for (std::size_t i = 1; i <= heard.morse.size(); ++i)
    if (i == heard.morse.size() || isGap(sureGapOf(heard.gapCosts[i - 1]))) {
      runs.push_back({begin, i});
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
  // Costs are only raised, never lowered. A sure gap is made costly as no gap, and a sure word gap
  // also costly as a letter gap.
  for (GapEvidence::Costs& gap : costs) {
    const SureGap sure = sureGapOf(gap);
    if (isGap(sure)) atLeast(gap[static_cast<int>(Gap::none)], kSureGapCost);
    if (sure == SureGap::word) atLeast(gap[static_cast<int>(Gap::letter)], kSureGapCost);
  }
  const auto characters = characterRuns(heard.morse, runsBetweenSureGaps(heard), Alphabet::international());
  if (!characters) return costs;
  // The sender's letter gaps stand apart, so one heard surely is one.
  const float held = holding == Holding::firmly ? GapEvidence::kImpossible : kSureGapCost;
  for (std::size_t b = 1; b < heard.morse.size(); ++b)
    if (sureGapOf(heard.gapCosts[b - 1]) == SureGap::letter) atLeast(costs[b - 1][static_cast<int>(Gap::word)], held);
  for (const SymbolRun& run : *characters)
    for (std::size_t inside = run.begin + 1; inside < run.end; ++inside) {
      // A run [3,6) has boundaries before symbols 4 and 5, costs[3] and costs[4].
      atLeast(costs[inside - 1][static_cast<int>(Gap::letter)], held);
      atLeast(costs[inside - 1][static_cast<int>(Gap::word)], held);
    }
  return costs;
}
