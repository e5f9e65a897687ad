#include "spelled_tokens.hpp"

#include <algorithm>
#include <limits>

namespace search_state {

namespace {

// The `best` of `candidates` (indices among `states`) for each slip count,
// by their best partial sentences with the token's step added.
std::vector<std::uint32_t> leadersOf(std::vector<std::uint32_t> candidates, std::span<const Kept> states,
                                     const StateBeam& beam, std::size_t best) {
  std::vector<float> withStep(states.size());
  for (const std::uint32_t i : candidates) withStep[i] = states[i].best() + beam.spelledStep(states[i]);
  std::sort(candidates.begin(), candidates.end(), [&](std::uint32_t a, std::uint32_t b) {
    if (states[a].key.slips != states[b].key.slips) return states[a].key.slips < states[b].key.slips;
    return withStep[a] != withStep[b] ? withStep[a] > withStep[b] : a < b;
  });
  std::size_t kept = 0;
  for (std::size_t i = 0, inCount = 0; i < candidates.size(); ++i) {
    const bool sameCount = i > 0 && states[candidates[i]].key.slips == states[candidates[i - 1]].key.slips;
    inCount = sameCount ? inCount + 1 : 0;
    if (inCount < best) candidates[kept++] = candidates[i];
  }
  candidates.resize(kept);
  return candidates;
}

bool afterSpelled(const Kept& state) { return state.key.history.last == WordHistory::kSpelled; }

}  // namespace

void SpelledStart::prepare(const Speller& speller, const SearchSignal& signal, std::size_t pos,
                           std::span<const Kept> states, const StateBeam& beam, std::size_t best) {
  ready_ = !states.empty();
  leaders_.clear();
  afterSpelled_.clear();
  if (!ready_) return;
  speller.spellFrom(signal.morse, pos, signal.knownGaps(), table_, true);
  std::vector<std::uint32_t> all, spelledBefore;
  for (std::uint32_t i = 0; i < states.size(); ++i) {
    all.push_back(i);
    if (afterSpelled(states[i])) spelledBefore.push_back(i);
  }
  leaders_ = leadersOf(std::move(all), states, beam, best);
  afterSpelled_ = leadersOf(std::move(spelledBefore), states, beam, best);
}

std::optional<SpelledReach> SpelledStart::reachTo(std::size_t end, const Vocabulary& vocabulary) const {
  const float spelling = table_.score(end);
  if (spelling == -std::numeric_limits<float>::infinity()) return {};
  return SpelledReach{{spelling, {}}, vocabulary.holds(table_.text(end))};
}

void extendBySpelled(const SpelledStart& from, std::span<const Kept> states, std::size_t end,
                     const Vocabulary& vocabulary, StateBeam& beam, Bucket& target) {
  std::optional<SpelledReach> reach = from.reachTo(end, vocabulary);
  if (!reach) return;
  for (const std::uint32_t i : from.goOnFrom(reach->spellsAWord))
    beam.extend(states[i], WordHistory::kSpelled, reach->reach, target);
}

}  // namespace search_state
