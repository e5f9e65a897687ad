#pragma once

#include <array>

#include "gap_evidence.hpp"

// How sure what is known of a boundary is: the one rule by which a copy
// is written from what was heard, the sentence search holds to it, and a
// spelled token may run past the longest stretch a spelling covers.
//
// A reading of a boundary is sure when the other readings keep no more
// than kDoubtLeft of its probability between them (a kind of gap against
// the other kind, 2 * kDoubtLeft: the reading of spaces gives no kind less
// than 2%, so a clear letter gap leaves 4% to the other two).
inline constexpr double kDoubtLeft = 0.05;

// The probability of each kind of gap at a boundary of these costs, by Gap
// (alike where every kind is ruled out).
std::array<double, 3> gapOdds(const GapEvidence::Costs& costs);

// What is sure at a boundary.
enum class SureGap {
  unsure,  // whether a gap is there at all
  none,    // no gap: the symbols on both sides are of one character
  some,    // a gap, its kind in doubt
  letter,  // a letter gap
  word,    // a word gap
};
SureGap sureGapOf(const GapEvidence::Costs& costs);

// True when `sure` is a gap of some kind.
inline bool isGap(SureGap sure) { return sure == SureGap::some || sure == SureGap::letter || sure == SureGap::word; }
// True when a token may run on over a boundary so read without a doubt:
// no gap, or a sure letter gap.
inline bool insideToken(SureGap sure) { return sure == SureGap::none || sure == SureGap::letter; }
