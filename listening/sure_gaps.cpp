/*
 * Reads each boundary's gap costs as probabilities and keeps only the gaps the recording is sure
 * of. signalWithSureGaps writes these sure gaps into the dots and dashes. honouringSureGaps raises
 * the costs of every other reading at a sure gap, and, when enough of the runs between sure gaps
 * are known characters, it also holds those runs together.
 */
#include "sure_gaps.hpp"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <utility>

#include "alphabet.hpp"

namespace {

// What the recording is sure of at a boundary: a word gap, or some gap
// (of a letter or a word), by the probability left for the other readings.
enum class SureGap { none, some, word };
SureGap sureGapOf(const GapEvidence::Costs& costs) {
  // Costs are minus log probabilities: cost 0.05 gives 0.951, above 1 - 2*0.05 = 0.9, so the gap
  // is a word gap; a gap also counts as sure when reading 0 keeps under 0.05.
  if (std::exp(-costs[2]) > 1 - 2 * kDoubtLeft) return SureGap::word;
  if (std::exp(-costs[0]) < kDoubtLeft) return SureGap::some;
  return SureGap::none;
}

// The runs of marks between sure gaps (and the ends): [begin, end) each.
std::vector<std::pair<std::size_t, std::size_t>> runsBetweenSureGaps(const Heard& heard) {
  std::vector<std::pair<std::size_t, std::size_t>> runs;
  std::size_t begin = 0;
  // Going up to size() closes the last run; gapCosts[i-1] is the gap before mark i.
  for (std::size_t i = 1; i <= heard.morse.size(); ++i)
    if (i == heard.morse.size() || sureGapOf(heard.gapCosts[i - 1]) != SureGap::none) {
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
      else if (sure == SureGap::some) text += " ";
    }
    text.push_back(heard.morse[i]);
  }
  return text;
}

std::vector<GapEvidence::Costs> honouringSureGaps(const Heard& heard) {
  std::vector<GapEvidence::Costs> costs = heard.gapCosts;
  // Only ever raises a cost, so readings that were already unlikely stay as they were.
  const auto atLeast = [](float& cost) { cost = std::max(cost, kSureGapCost); };
  for (GapEvidence::Costs& gap : costs) {
    const SureGap sure = sureGapOf(gap);
    if (sure != SureGap::none) atLeast(gap[0]);
    if (sure == SureGap::word) atLeast(gap[1]);
  }
  const auto runs = runsBetweenSureGaps(heard);
  const auto isCharacter = [&](const std::pair<std::size_t, std::size_t>& run) {
    return Alphabet::international().characterOf(
               std::string_view(heard.morse).substr(run.first, run.second - run.first)) != nullptr;
  };
  const auto characters = static_cast<double>(std::count_if(runs.begin(), runs.end(), isCharacter));
  if (characters < kRunsThatAreCharacters * static_cast<double>(runs.size())) return costs;
  for (const auto& run : runs)
    if (isCharacter(run))
      for (std::size_t inside = run.first + 1; inside < run.second; ++inside) {
        // Raising readings 1 and 2 for each gap inside the run leaves only reading 0 cheap there,
        // which keeps the character's marks together.
        atLeast(costs[inside - 1][1]);
        atLeast(costs[inside - 1][2]);
      }
  return costs;
}
