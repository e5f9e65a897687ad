/*
 * Decides which kept states at one position go on by a spelled token, and adds those tokens to the
 * buckets. prepare spells the stretches from the position and ranks the states by their best score
 * plus spelledStep, `best` for each slip count, once among all states and once among those after a
 * spelled token. reachTo reads one stretch's spelling. extendBySpelled picks the list by whether
 * that spelling is a vocabulary word. prepare must run for a position before the other calls.
 */
#include "spelled_tokens.hpp"

#include <algorithm>
#include <limits>

#include "beam.hpp"

namespace search_state {

namespace {

// The `best` of `candidates` (indices among `states`) for each slip count,
// by `withStep`, their best partial sentences with the token's step added.
std::vector<std::uint32_t> leadersOf(std::vector<std::uint32_t> candidates, std::span<const Kept> states,
                                     const std::vector<float>& withStep, std::size_t best) {
  keepBestOfEachCount(
      candidates, best, [&](std::uint32_t i) { return states[i].key.slips; },
      [&](std::uint32_t i) { return withStep[i]; });
  return candidates;
}

bool afterSpelled(const Kept& state) { return state.key.history.last == WordHistory::kSpelled; }

}  // namespace

void SpelledStart::prepare(const Speller& speller, const SearchSignal& signal, std::size_t pos,
                           std::span<const Kept> states, const StateBeam& beam, std::size_t best) {
  // With no states, both lists are cleared as well, so no picks from an earlier position linger.
  ready_ = !states.empty();
  leaders_.clear();
  afterSpelled_.clear();
  if (!ready_) return;
  speller.spellFrom(signal.morse, pos, signal.knownGaps(), table_, true);
  std::vector<std::uint32_t> all, spelledBefore;
  std::vector<float> withStep(states.size());
  for (std::uint32_t i = 0; i < states.size(); ++i) {
    all.push_back(i);
    if (afterSpelled(states[i])) spelledBefore.push_back(i);
    // spelledStep depends on whether the state's last token was spelled, so the ranking adds it
    // per state rather than using best() alone.
    withStep[i] = states[i].best() + beam.spelledStep(states[i]);
  }
  leaders_ = leadersOf(std::move(all), states, withStep, best);
  afterSpelled_ = leadersOf(std::move(spelledBefore), states, withStep, best);
}

std::optional<SpelledReach> SpelledStart::reachTo(std::size_t end, const Vocabulary& vocabulary) const {
  const float spelling = table_.score(end);
  // Minus infinity in the table marks a stretch with no spelling.
  if (spelling == -std::numeric_limits<float>::infinity()) return {};
  // A spelled token assumes no slip, so its reach carries the spelling's score and an empty slip
  // list.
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
