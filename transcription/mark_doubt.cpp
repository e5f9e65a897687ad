/*
 * Prices two slips per heard mark, taking it the other way and taking it for noise, each capped by
 * the sender's slip cost, and adds doubtful marks to the caller's count.
 */
#include "mark_doubt.hpp"

#include <algorithm>

std::vector<float> flipCosts(const Heard& heard, float senderSlip, std::size_t& doubtful) {
  std::vector<float> costs;
  for (float dash : heard.dashProbability) {
    // A mark with dash probability 0.9 costs ln(0.9/0.1), about 2.2; the clamp keeps the log
    // finite at 0 or 1.
    const float other = std::clamp(std::min(dash, 1 - dash), 1e-4f, 0.5f);
    costs.push_back(std::min(senderSlip, std::log((1 - other) / other)));
    doubtful += isDoubtfulMark(dash);
  }
  return costs;
}

std::vector<float> addCosts(const Heard& heard, float senderSlip, std::size_t& doubtful) {
  std::vector<float> costs;
  // Odds of another length than the symbols give no costs at all.
  if (heard.markOdds.size() != heard.morse.size()) return costs;
  for (float odds : heard.markOdds) {
    costs.push_back(std::min(senderSlip, std::max(0.0f, odds)));
    doubtful += costs.back() <= kDoubtfulFlip;
  }
  return costs;
}
