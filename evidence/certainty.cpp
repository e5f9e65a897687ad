/*
 * Turns a boundary's three gap costs into probabilities and reads from them what is sure there. It
 * also keeps the symbol runs that spell one character in the alphabet, or none when too few do.
 */
#include "certainty.hpp"

#include <cmath>

std::array<double, 3> gapOdds(const GapEvidence::Costs& costs) {
  std::array<double, 3> odds{};
  double total = 0;
  for (std::size_t k = 0; k < 3; ++k) total += odds[k] = std::exp(-static_cast<double>(costs[k]));
  // Where every cost is infinite, each exp gives 0 and the kinds come out alike, a third each.
  for (double& odd : odds) odd = total > 0 ? odd / total : 1.0 / 3;
  return odds;
}

SureGap sureGapOf(const GapEvidence::Costs& costs) {
  const std::array<double, 3> odds = gapOdds(costs);
  const double none = odds[static_cast<int>(Gap::none)];
  if (none >= 1 - kDoubtLeft) return SureGap::none;
  if (none > kDoubtLeft) return SureGap::unsure;
  // A kind is weighed only once a gap is sure: costs {inf, 0, 0} give odds {0, 0.5, 0.5}, neither
  // reaching 0.9, so some.
  if (odds[static_cast<int>(Gap::word)] >= 1 - 2 * kDoubtLeft) return SureGap::word;
  if (odds[static_cast<int>(Gap::letter)] >= 1 - 2 * kDoubtLeft) return SureGap::letter;
  return SureGap::some;
}

std::optional<std::vector<SymbolRun>> characterRuns(std::string_view morse, const std::vector<SymbolRun>& runs,
                                                    const Alphabet& alphabet) {
  std::vector<SymbolRun> characters;
  for (const SymbolRun& run : runs)
    if (alphabet.characterOf(morse.substr(run.begin, run.end - run.begin)) != nullptr) characters.push_back(run);
  if (static_cast<double>(characters.size()) < kRunsThatAreCharacters * static_cast<double>(runs.size()))
    return std::nullopt;
  return characters;
}
