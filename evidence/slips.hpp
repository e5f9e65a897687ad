#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "code_trie.hpp"

// What a copy by ear may get wrong, one symbol or gap at a time.
enum class SlipKind : std::uint8_t {
  flipped,  // a dot written as a dash or back
  dropped,  // a symbol of the code left out of the copy
  added,    // a symbol in the copy that the code lacks
  gap,      // a gap written where the code has none (or a word gap inside a word)
};

// One assumed slip of a word placed on the signal. `at` is a signal
// position: the symbol flipped or added, the symbol before which one was
// dropped, or the boundary where a gap was written; `codeAt` is the offset
// in the word's code where the slip happens; `symbol` the code's symbol
// (flipped, dropped) or the copy's (added).
struct Slip {
  std::uint32_t at;
  std::uint32_t codeAt;
  SlipKind kind;
  char symbol;
};

// The cost of each kind of slip, in nats (minus a log probability), in a
// signal of kTypicalLength symbols; an infinite cost rules that slip out. The more places a slip could be, the
// less likely it is at any one of them: in a longer signal every cost grows
// by `growth` times the log of the length's ratio to that (and shrinks so
// in a shorter one, down to a quarter of that length). Set by bench/slips.py
// on the development set: at 7.5 nats and 1 ln, one slip gives 40.0% top-1
// and clean copies with --slips 1 keep 76.0% (76.7% without); 6 and 2 ln
// gave 46.7% and 75.3%; clean copies keeping their first line came first.
// The stray gap's 6 nats came with the first slip costs and were kept.
struct SlipCosts {
  static constexpr float kTypicalLength = 60.0f;
  float flipped = 7.5f;
  float dropped = 7.5f;
  float added = 7.5f;
  float gap = 6.0f;
  float growth = 1.0f;
  // Where each symbol's own chance of being flipped is known (a recording's
  // doubtful marks), its flip cost by position, in place of `flipped`;
  // the length does not change these.
  std::vector<float> flippedAt;
  float flipCost(std::size_t at) const { return at < flippedAt.size() ? flippedAt[at] : flipped; }
  // The same for the symbol at `at` taken as added (a mark the noise made),
  // in place of `added`.
  std::vector<float> addedAt;
  float addCost(std::size_t at) const { return at < addedAt.size() ? addedAt[at] : added; }
  // The cost of a slip of `kind` at signal position `at` (flips and added
  // symbols by their position where known).
  float of(SlipKind kind, std::size_t at) const;
  // The costs in a signal of `symbols` symbols.
  SlipCosts forLength(std::size_t symbols) const;
};

// A code of the trie that matches the signal from some position up to
// `end` with `slipCount` symbol slips, at `cost`: its slips are
// slips[slipsAt, slipsAt + slipCount) of the list findNearCodes fills.
struct NearCode {
  CodeTrie::Node node;
  std::uint32_t end;
  float cost;
  std::uint32_t slipsAt;
  std::uint32_t slipCount;
};

// Finds every code of `trie` (a node where some code ends) that matches
// `morse` from `pos` on with at most `maxSlips` flipped, dropped or added
// symbols, each code, end and count of slips once at its cheapest (and
// only when fewer slips do not reach it as cheaply); a code covers at least
// one symbol of the signal (a whole word is never taken as dropped). An added symbol at `pos`
// itself is tried only when `mayStartWithAdded` (elsewhere it belongs to the
// end of the word before). `morse` holds only dots and dashes. Replaces
// `out` and `slips`.
void findNearCodes(const CodeTrie& trie, std::string_view morse, std::size_t pos, std::size_t maxSlips,
                   const SlipCosts& costs, bool mayStartWithAdded, std::vector<NearCode>& out,
                   std::vector<Slip>& slips);
