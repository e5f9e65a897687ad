#include "state_beam.hpp"

#include <algorithm>
#include <cstdint>
#include <stdexcept>

namespace search_state {

StateBeam::StateBeam(const SentenceScorer& scorer, const SearchSettings& settings, std::size_t start)
    : scorer_(scorer), settings_(settings), lattice_(start) {}

Kept StateBeam::startState(const WordHistory& history) {
  Kept start{{history, 0}, {}, 0};
  start.top.add(0.0f, 1);
  return start;
}

void StateBeam::extend(const Kept& state, Index word, Reach& reach, Bucket& target) {
  StateKey next{{}, state.key.slips + static_cast<std::uint32_t>(reach.slips.size())};
  const float step = scorer_.word(word, state.key.history, next.history) + reach.evidence;
  // A partial sentence already below the beam's floor here is dropped as
  // a state would be (see survivors); the floor can only rise as more
  // arrive. Without slips every way into a state is a partial sentence of
  // its own, and its score is noted; with slips the same words may come
  // in more than one way, so only a state's first score is noted (a
  // partial sentence of its own, and no better than the state's best).
  const float floor = target.beam.floor(next.slips);
  if (state.best() + step < floor) return;
  const auto [slot, fresh] = target.stateOf.try_emplace(next, static_cast<std::uint32_t>(target.states.size()));
  if (fresh) target.states.push_back({next, {}, {}});
  State& reached = target.states[slot->second];
  const bool slips = settings_.maxSlips > 0;
  for (const float before : state.top.all()) {
    const float score = before + step;
    if (score < floor || !reached.top.add(score, slips ? 1 : settings_.best)) break;
    if (!slips || fresh) target.beam.note(next.slips, score);
  }
  if (reach.slipsAt == Lattice::kNone && !reach.slips.empty()) reach.slipsAt = keepSlips(reach.slips);
  reached.arcs.push_back({state.node, step, reach.slipsAt, static_cast<std::uint32_t>(reach.slips.size())});
}

std::vector<Kept> StateBeam::survivors(Bucket& bucket, std::size_t pos) {
  std::vector<State> states = std::move(bucket.states);
  bucket.beam.keep(
      states, settings_.stateCap(), [](const State& state) { return state.key.slips; },
      [](const State& state) { return state.best(); });
  std::vector<Kept> kept;
  kept.reserve(states.size());
  for (State& state : states) kept.push_back({state.key, state.top, addNode(state, pos)});
  bucket.clear();
  return kept;
}

NodeId StateBeam::endNode(Bucket& bucket, std::size_t pos) {
  std::vector<Lattice::Arc> endings;
  for (State& state : bucket.states) endings.push_back({addNode(state, pos), scorer_.end(state.key.history)});
  bucket.clear();
  return endings.empty() ? Lattice::kNone : lattice_.add(WordHistory::kSentenceStart, pos, endings);
}

float StateBeam::spelledStep(const Kept& state) const {
  WordHistory after;
  return scorer_.word(WordHistory::kSpelled, state.key.history, after);
}

// The state as a node of the lattice, with no more ways into it than the
// sentences wanted: the n best paths through a node take at most n arcs,
// each among the n whose own best path is best. With slips, paths are not
// sentences: the same words laid on the signal in other ways come in as
// other arcs, and n of them may all spell one sentence, so there every
// arc stays (the slip width already bounds them) and the n best distinct
// sentences are told apart only at the end.
NodeId StateBeam::addNode(State& state, std::size_t pos) {
  std::vector<Lattice::Arc>& arcs = state.arcs;
  if (settings_.maxSlips == 0 && arcs.size() > settings_.best) {
    std::stable_sort(arcs.begin(), arcs.end(), [&](const Lattice::Arc& a, const Lattice::Arc& b) {
      return lattice_.arcScore(a) > lattice_.arcScore(b);
    });
    arcs.resize(settings_.best);
  }
  return lattice_.add(state.key.history.last, pos, arcs);
}

std::uint32_t StateBeam::keepSlips(std::span<const Slip> slips) {
  if (slips_.size() + slips.size() >= UINT32_MAX) throw std::length_error("more slips than the search can number");
  const auto at = static_cast<std::uint32_t>(slips_.size());
  slips_.insert(slips_.end(), slips.begin(), slips.end());
  return at;
}

}  // namespace search_state
