#include "search_problem.hpp"

#include <algorithm>

#include "mark_doubt.hpp"

SearchProblem searchProblemOf(const Heard& heard, Holding holding, ScoringSettings scoring, SearchSettings settings,
                              bool slipsAsked) {
  std::size_t doubtful = 0;
  scoring.slips.flippedAt = flipCosts(heard, scoring.slips.forLength(heard.morse.size()).flipped, doubtful);
  if (!slipsAsked) {
    settings.maxSlips = std::min(kMostDefaultSlips, doubtful);
    scoring.slips.dropped = scoring.slips.added = scoring.slips.gap = GapEvidence::kImpossible;
    for (float& cost : scoring.slips.flippedAt)
      if (cost > kDoubtfulFlip) cost = GapEvidence::kImpossible;
  }
  return {GapEvidence(honouringSureGaps(heard, holding)), scoring, settings};
}
