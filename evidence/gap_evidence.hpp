#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "alphabet.hpp"
#include "notation.hpp"
#include "slips.hpp"

// What can lie between two symbols of a signal.
enum class Gap { none, letter, word };

// What is known about every boundary of a signal (between symbol b - 1 and
// symbol b, for b from 1 to the length - 1): for each kind of gap, a cost in
// nats (minus a log probability), infinite where that kind cannot be there.
// A gapless copy knows nothing: every cost is 0. A spaced copy sets some
// boundaries firmly (0 for what was written, infinite for the rest); a
// recording would set them softly from measured silences.
class GapEvidence {
 public:
  static constexpr float kImpossible = std::numeric_limits<float>::infinity();

  using Costs = std::array<float, 3>;  // by Gap

  GapEvidence() = default;
  // The costs of each boundary of a signal of costs.size() + 1 symbols
  // (boundary b at costs[b - 1]); none for an empty or one-symbol signal.
  explicit GapEvidence(std::vector<Costs> costs);

  // One more symbol at the end of the signal, with the costs of the
  // boundary before it (left out for the first symbol). A word or token
  // that ends at the last symbol pays no word gap there until another
  // symbol comes.
  void addSymbol(const Costs& before);

  // True when no boundary holds any evidence (every cost 0).
  bool unknown() const { return known_ == 0; }
  std::size_t symbols() const { return symbols_; }

  float cost(std::size_t boundary, Gap gap) const { return costs_[boundary - 1][static_cast<int>(gap)]; }
  const Costs& costs(std::size_t boundary) const { return costs_[boundary - 1]; }
  // True when it is in doubt whether `boundary` holds a gap at all
  // (SureGap::unsure: a boundary nothing is known of is in doubt, one a
  // copy writes or rules out is not).
  bool gapInDoubt(std::size_t boundary) const;

  // The cost of a word whose code covers symbols [begin, end) and whose
  // letters start at `letterStarts` (offsets from `begin`, the first 0 left
  // out, ascending): no gap or a letter gap at each boundary inside it, by
  // its letters, and a word gap where it ends (nothing at the signal's
  // ends). Infinite when the evidence rules the word out there. Time grows
  // with the letters, not the code.
  float wordCost(std::size_t begin, std::size_t end, std::span<const std::uint32_t> letterStarts) const;
  // wordCost for a word whose letters are not known (a code list may pair a
  // word with any code): no word gap inside it, a word gap where it ends.
  float unspelledWordCost(std::size_t begin, std::size_t end) const;
  // wordCost without the word gap at the end.
  float insideCost(std::size_t begin, std::size_t end, std::span<const std::uint32_t> letterStarts) const;

  // wordCost for a word of `codeLength` symbols placed on [begin, end) with
  // `symbolSlips` (flipped, dropped or added symbols, in signal order). A
  // boundary between two symbols the code has needs what the code has
  // there (a dropped symbol merges two code boundaries into the larger
  // gap); one beside an added symbol needs no word gap. Where the evidence
  // rules out what a boundary needs, a gap slip is assumed there instead,
  // at `gapSlipCost`, and appended to `gapSlips`; kImpossible when more than
  // `gapSlipsAllowed` would be needed. Time grows with the code.
  float slippedWordCost(std::size_t begin, std::size_t end, std::size_t codeLength,
                        std::span<const std::uint32_t> letterStarts, std::span<const Slip> symbolSlips,
                        float gapSlipCost, std::size_t gapSlipsAllowed, std::vector<Slip>& gapSlips) const;

  // True when some gap (of a letter or a word) may be at `boundary`; the
  // signal's ends always may.
  bool allowsGapAt(std::size_t boundary) const;
  // True when every boundary inside [begin, end) may be without a word gap.
  bool noWordGapNeededInside(std::size_t begin, std::size_t end) const;

 private:
  std::size_t symbols_ = 0;
  std::size_t known_ = 0;       // boundaries with a cost other than 0
  std::vector<Costs> costs_;    // boundary b at [b - 1]
  // Over boundaries 1..b - 1, at [b]: the sum of the finite no-gap costs,
  // and how many boundaries cannot be without a gap.
  std::vector<double> noneCostBefore_;
  std::vector<std::uint32_t> noneImpossibleBefore_;
  std::vector<std::uint32_t> onlyWordGapBefore_;  // boundaries where only a word gap may be
};

// Reads a copy written with its gaps into `morse` and `evidence`: one or
// two blanks between two symbols are a gap of either kind (a copy that
// writes no word gap puts one blank between words too); "/", "|" or three
// or more blanks a word gap; symbols written together may
// be one letter or several; a line end tells nothing (copies wrap). Symbols
// in every notation of readNotatedSignal. Returns the first byte of no
// notation, where reading stopped, or nothing.
// With `characters`, the copy is taken at its word as far as it can be:
// its runs of symbols written together are read by the character-run rule
// (characterRuns, certainty.hpp); and where the copy writes a word gap
// anywhere, one or two blanks are a letter gap.
std::optional<OtherByte> readSpacedSignal(std::string_view text, std::string& morse, GapEvidence& evidence,
                                          const Alphabet* characters = nullptr);

