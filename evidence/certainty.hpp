#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "alphabet.hpp"
#include "gap_evidence.hpp"

// How sure is sure: the one rule by which a copy is written from what was
// heard (--signal, the live copy, the spots), the sentence search holds to
// it, a spelled token may run past the longest stretch a spelling covers,
// and a mark may be read the other way. Each constant is here once, with
// what set it.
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

// A mark whose other reading (dot for dash or dash for dot) keeps at least
// kMarkDoubt of its probability is doubtful: the search may read it the
// other way (at the log of its odds). Set with the dash odds' laws on
// bench/listening.py dev --slips (hurried and jittered keying).
inline constexpr float kMarkDoubt = 0.1f;
inline bool isDoubtfulMark(float dashProbability) {
  return std::min(dashProbability, 1 - dashProbability) >= kMarkDoubt;
}

// A run of symbols between sure gaps is its character's code only where
// at least kRunsThatAreCharacters of the runs are one character's code: a
// copy (or a recording) that writes its letter gaps has nearly all of them
// so, one that runs letters together few ("it" run together is the code of
// u). Set on bench/listening.py dev (compressed spacing) and bench/radio.py
// dev (radio lines at 25 and 35 wpm).
inline constexpr double kRunsThatAreCharacters = 0.9;

// A run of symbols of a signal: [begin, end).
struct SymbolRun {
  std::size_t begin, end;
};

// The character-run rule: of `runs` (of `morse`, each between gaps that are
// sure), those that are one character's code in `alphabet`, each then that
// character, where at least kRunsThatAreCharacters of all of them are;
// nothing where fewer are.
std::optional<std::vector<SymbolRun>> characterRuns(std::string_view morse, const std::vector<SymbolRun>& runs,
                                                    const Alphabet& alphabet);

// What a search pays to read a boundary against what is sure of it (where
// it is not held so firmly that it cannot): bench/radio.py dev, where
// holding to the runs takes the character errors from 46% to 8%, and
// bench/listening.py dev (compressed spacing), where holding to them
// regardless lost 20 of 40 sentences.
inline constexpr float kSureGapCost = 12.0f;

// True when `sure` is a gap of some kind.
inline bool isGap(SureGap sure) { return sure == SureGap::some || sure == SureGap::letter || sure == SureGap::word; }
// True when a token may run on over a boundary so read without a doubt:
// no gap, or a sure letter gap.
inline bool insideToken(SureGap sure) { return sure == SureGap::none || sure == SureGap::letter; }
