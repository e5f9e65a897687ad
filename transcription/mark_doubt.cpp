#include "mark_doubt.hpp"

#include <algorithm>

std::vector<float> flipCosts(const Heard& heard, float senderSlip, std::size_t& doubtful) {
  std::vector<float> costs;
  for (float dash : heard.dashProbability) {
    const float other = std::clamp(std::min(dash, 1 - dash), 1e-4f, 0.5f);
    costs.push_back(std::min(senderSlip, std::log((1 - other) / other)));
    doubtful += isDoubtfulMark(dash);
  }
  return costs;
}
