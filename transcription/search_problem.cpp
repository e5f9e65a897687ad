/*
 * Builds a SearchProblem from the per-mark flip and add costs; without slipsAsked the search is
 * limited to doubtful marks.
 */
#include "search_problem.hpp"

#include <algorithm>

#include "mark_doubt.hpp"

SearchProblem searchProblemOf(const Heard& heard, Holding holding, ScoringSettings scoring, SearchSettings settings,
                              bool slipsAsked) {
  std::size_t doubtful = 0;
  const SlipCosts senders = scoring.slips.forLength(heard.morse.size());
  scoring.slips.flippedAt = flipCosts(heard, senders.flipped, doubtful);
  scoring.slips.addedAt = addCosts(heard, senders.added, doubtful);
  if (!slipsAsked) {
    // Three doubtful marks allow two slips, none allows none. Every costlier mark becomes
    // impossible to take otherwise, as do dropped, added and gap slips.
    settings.maxSlips = std::min(kMostDefaultSlips, doubtful);
    scoring.slips.dropped = scoring.slips.added = scoring.slips.gap = GapEvidence::kImpossible;
    for (std::vector<float>* costs : {&scoring.slips.flippedAt, &scoring.slips.addedAt})
      for (float& cost : *costs)
        if (cost > kDoubtfulFlip) cost = GapEvidence::kImpossible;
  }
  return {GapEvidence(honouringSureGaps(heard, holding)), scoring, settings};
}
