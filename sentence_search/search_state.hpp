#pragma once

// The states a sentence search gathers and keeps at each position of the
// signal (state_beam.hpp's argument says why they are enough), and the
// signal it runs over, for the search's parts alone.

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "beam.hpp"
#include "lattice.hpp"
#include "sentence_search.hpp"
#include "slips.hpp"
#include "speller.hpp"
#include "word_history.hpp"

namespace search_state {

using Index = Vocabulary::Index;
using NodeId = Lattice::NodeId;

// What sets a state apart: the words the model looks back on, and how many
// slips were assumed on the way.
struct StateKey {
  WordHistory history;
  std::uint32_t slips;
  friend bool operator==(const StateKey&, const StateKey&) = default;
};

struct StateKeyHash {
  std::size_t operator()(const StateKey& key) const noexcept {
    return std::hash<WordHistory>()(key.history) * 31 + key.slips;
  }
};

// The scores of a state's best few partial sentences, best first: enough
// to tell a position's n-th best partial sentence for the beam. For n above
// the capacity the n-th best so told can only be lower than the true one,
// so the beam keeps at least as much as it should.
class TopScores {
 public:
  // Not tuned: room for the default 10 lines three times over in a fixed
  // array; above it the beam only keeps more, as said above.
  static constexpr std::size_t kCapacity = 32;
  float best() const { return scores_[0]; }
  std::span<const float> all() const { return {scores_.data(), count_}; }
  // Adds `score` when it is among the best `limit` (at most kCapacity);
  // false when it is not.
  bool add(float score, std::size_t limit) {
    limit = std::min(limit, kCapacity);
    if (count_ == limit && score <= scores_[count_ - 1]) return false;
    std::size_t at = std::min(count_, limit - 1);
    for (; at > 0 && scores_[at - 1] < score; --at) scores_[at] = scores_[at - 1];
    scores_[at] = score;
    count_ = std::min(count_ + 1, limit);
    return true;
  }

 private:
  std::array<float, kCapacity> scores_;
  std::size_t count_ = 0;
};

// A state being gathered at a position: the ways into it so far.
struct State {
  StateKey key;
  TopScores top;
  std::vector<Lattice::Arc> arcs;
  float best() const { return top.best(); }
};

// A state the beam kept, as later words reach out from it.
struct Kept {
  StateKey key;
  TopScores top;
  NodeId node;
  float best() const { return top.best(); }
};

// The states reaching a position, and the beam that judges them.
struct Bucket {
  explicit Bucket(const SearchSettings& settings) : beam(settings.best, settings.width) {}
  std::unordered_map<StateKey, std::uint32_t, StateKeyHash> stateOf;  // key -> index in states
  std::vector<State> states;
  PositionBeam beam;
  void clear() {
    stateOf.clear();
    states.clear();
    beam.clear();
  }
};

// How a word reaches a state: the log probability of the gaps it needs
// and the slips it assumes, kept in the search's list of slips from
// `slipsAt` once a state keeps the arc.
struct Reach {
  float evidence;
  std::span<const Slip> slips;
  std::uint32_t slipsAt = Lattice::kNone;
};

// The signal a search runs over: every symbol, those before the search's
// start included, and what is known of their gaps.
struct SearchSignal {
  std::string morse;
  GapEvidence gaps;
  std::size_t start = 0;  // where the search's words start
  // The evidence of the gaps, or none where nothing is known of them.
  const GapEvidence* knownGaps() const { return gaps.unknown() ? nullptr : &gaps; }
};

}  // namespace search_state
