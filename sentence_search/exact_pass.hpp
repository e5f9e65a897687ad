#pragma once

#include "search_state.hpp"
#include "speller.hpp"
#include "state_beam.hpp"
#include "vocabulary.hpp"

// The search without slips, one position after another: each position
// gathers the states that reach it, for every word whose code ends there
// (and every spelled token, spelled_tokens.hpp), from the kept states of
// the position where it starts. The vocabulary's scanner finds those words
// in one pass over the signal, so time is linear in the signal and the
// matches, and memory in the signal, for a fixed beam, however long the
// longest code: the states being extended are held only as far back as the
// longest code (or spelled token) reaches, and the lattice keeps for each
// at most n ways in.

namespace search_state {

// Runs the pass over `signal` from its start, `start` the state there, into
// `beam`'s lattice; `speller` (null: no spelled tokens) spells tokens,
// `progress` hears the positions done. Returns the end node
// (Lattice::kNone when nothing reaches the end).
NodeId exactPass(const SearchSignal& signal, const Vocabulary& vocabulary, const Speller* speller,
                 const SearchSettings& settings, const Kept& start, StateBeam& beam, const ProgressReport& progress);

}  // namespace search_state
