#pragma once

#include "search_state.hpp"
#include "slips.hpp"
#include "speller.hpp"
#include "state_beam.hpp"
#include "vocabulary.hpp"

// The search with slips: each position's kept states go forward along every
// word that fits there, slips and all, which one walk of the code trie from
// there finds (findNearCodes), and along the spelled tokens from there. The
// walk looks ahead over the rest of the signal, and the slips' costs depend
// on its length, so this pass runs once every symbol is in. It meets far
// more words at each position, and so far more states, than the beam will
// keep. The same words may be laid on the signal in more than one way (a
// dropped dot at the end of one word or the start of the next): those are
// different paths of the lattice, and only the best of them becomes a
// sentence.

namespace search_state {

// Runs the pass over `signal` from its start, `start` the state there, into
// `beam`'s lattice, with `slips` the costs of slips for the signal's length
// (at most settings.maxSlips in a sentence); `speller` (null: no spelled
// tokens) spells tokens, `progress` hears the positions done. Returns the
// end node (Lattice::kNone when nothing reaches the end).
NodeId slipPass(const SearchSignal& signal, const Vocabulary& vocabulary, const Speller* speller,
                const SearchSettings& settings, const SlipCosts& slips, const Kept& start, StateBeam& beam,
                const ProgressReport& progress);

}  // namespace search_state
