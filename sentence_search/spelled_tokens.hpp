#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "search_state.hpp"
#include "speller.hpp"
#include "state_beam.hpp"

// A spelled token may cover any stretch of up to the speller's longest
// symbols, in its best spelling (the speller's table from the position it
// starts at). Its score depends on the words before it only through
// whether the last of them was spelled too (SentenceScorer::word), and
// every history ends alike after it, so all the paths with as many slips
// through one stretch go to one state: the n best of them come from the n
// states at its start, of that slip count, whose best partial sentences,
// with the token's step added, are best (a state outside those has n
// better partial sentences before it, each as good once the token is
// added). Only those n go on by spelled tokens: the one rule both passes
// follow.
//
// A token whose spelling is a word of the vocabulary is only spelled right
// after a spelled token ("tnx fer rpt"), where the model cannot tell its
// word in context; its n go on from among the states after a spelled token.

namespace search_state {

// How a spelled token reaches the end of its stretch, and whether its
// spelling is a word of the vocabulary.
struct SpelledReach {
  Reach reach;
  bool spellsAWord;
};

// The spelled tokens that start at one position: the stretches' spellings
// and the states they go on from.
class SpelledStart {
 public:
  // Spells the stretches from `pos` of `signal` (nothing when `states`,
  // the states kept at `pos`, is empty) and picks the states of `states`
  // that tokens go on from, `best` of each slip count.
  void prepare(const Speller& speller, const SearchSignal& signal, std::size_t pos, std::span<const Kept> states,
               const StateBeam& beam, std::size_t best);

  bool ready() const { return ready_; }
  // The last position a token from here reaches (once ready).
  std::size_t lastEnd() const { return table_.lastEnd(); }
  // How the token ending at `end` reaches it; nothing where that stretch
  // cannot be spelled.
  std::optional<SpelledReach> reachTo(std::size_t end, const Vocabulary& vocabulary) const;
  // The states (indices among those prepared) a token goes on from.
  std::span<const std::uint32_t> goOnFrom(bool spellsAWord) const {
    return spellsAWord ? afterSpelled_ : leaders_;
  }

 private:
  bool ready_ = false;
  SpellingTable table_;
  std::vector<std::uint32_t> leaders_, afterSpelled_;
};

// Extends each state `from` goes on from (among `states`) by the token
// ending at `end`, into `target`.
void extendBySpelled(const SpelledStart& from, std::span<const Kept> states, std::size_t end,
                     const Vocabulary& vocabulary, StateBeam& beam, Bucket& target);

}  // namespace search_state
