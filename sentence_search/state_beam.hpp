#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "lattice.hpp"
#include "search_state.hpp"
#include "sentence_scorer.hpp"
#include "sentence_search.hpp"

// The search runs along the signal, one position at a time. An n-gram model
// scores a word by the few words before it that it can use (its state), so
// every partial sentence that ends at the same position in the same state,
// with the same last word, is extended in exactly the same ways with exactly
// the same scores: such partial sentences share one state (exact dynamic
// programming). A state keeps only its best score and the ways into it (one
// per word and state before it); the n best sentences are drawn from that
// lattice at the end, lazily (PathRanking), so the forward pass costs the
// same for one sentence as for ten thousand.
//
// The states themselves cannot all be kept: there are up to
// vocabulary-squared of them per position for a trigram model. That is where
// the beam comes in. All partial sentences at one position explain the same
// stretch of the signal, so their scores compare fairly. A state whose best
// partial sentence is more than `width` nats behind the position's n-th best
// partial sentence is dropped, and a way into a state is not even made when
// it arrives that far behind the n-th best so far: the n sentences wanted
// pass through partial sentences at least that good, so one far behind them
// could only win back the gap in the rest of the signal, which a model
// rarely gives by that much. A count measures nothing of the sort: a fixed
// number of states drops good sentences where many histories crowd in, and
// keeps hopeless ones where few do. stateCap() only caps the states a
// position keeps. (The n-th best partial sentence is told from the few best
// scores each state keeps (TopScores); where those are too few it comes out
// lower than the true one, and the beam keeps more.)
//
// With slips allowed, a state is also told apart by how many slips its
// partial sentences assumed, and the beam (PositionBeam, one rule for every
// count) keeps its share of states for each count.
//
// StateBeam is that bookkeeping, whichever pass gathers the states: the ways
// into the states reaching a position, the beam's judgement of them, and the
// lattice the kept ones become.

namespace search_state {

class StateBeam {
 public:
  // The lattice starts at `start`; everything given must outlive the beam.
  StateBeam(const SentenceScorer& scorer, const SearchSettings& settings, std::size_t start);

  // The state a search starts in, after `history`.
  static Kept startState(const WordHistory& history);

  // Adds `word`, reached by `reach`, after `state` to the state it leads
  // to in `target`, unless it arrives below the beam's floor there.
  void extend(const Kept& state, Index word, Reach& reach, Bucket& target);

  // The bucket's states that the beam keeps (for each slip count), each
  // made a node of the lattice; `pos` is where they end. The bucket is
  // left empty.
  std::vector<Kept> survivors(Bucket& bucket, std::size_t pos);

  // The end of the signal (at `pos`) is one more node, reached from every
  // state in `bucket` by the end of the sentence (Lattice::kNone when
  // there is none).
  NodeId endNode(Bucket& bucket, std::size_t pos);

  // What a spelled token adds after `state`, its spelling aside.
  float spelledStep(const Kept& state) const;

  const Lattice& lattice() const { return lattice_; }
  std::span<const Slip> slips() const { return slips_; }

 private:
  NodeId addNode(State& state, std::size_t pos);
  std::uint32_t keepSlips(std::span<const Slip> slips);

  const SentenceScorer& scorer_;
  const SearchSettings& settings_;
  Lattice lattice_;
  std::vector<Slip> slips_;  // the slips of the lattice's arcs
};

}  // namespace search_state
