#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "alphabet.hpp"
#include "certainty.hpp"
#include "gap_evidence.hpp"
#include "speller.hpp"

// The silence after the last symbol, in dots, that ends its character (a
// letter gap is three, a gap inside a letter one) and its word (seven).
inline constexpr double kCharacterEndsAfterDots = 2.5;
inline constexpr double kWordEndsAfterDots = 5.0;
// The quiet (dots) that ends a word for a sender whose own gaps tell a
// word's end after `senderMs` of it (Heard::wordEndsAfterSeconds; 0 where
// unknown), at `dotMs` a dot: kWordEndsAfterDots, or the sender's where it
// is longer (unixcw's cw -g 3 keys letter gaps of six dots).
double wordEndsAfterDots(double senderMs, double dotMs);

// Writes a copy of symbols heard as they come, in uppercase, procedural
// signs in angle brackets ("<AR>"), a blank between words. A character is
// written as soon as a sure gap follows it (sureGapOf: the symbol after a
// sure gap came, or silence long enough). The symbols between two sure gaps that
// are one character's code are that character; those that are not (a
// letter gap that passed unseen, a doubtful gap inside) are spelled as the
// speller spells them, the gaps inside them weighed as heard.
class CopyWriter {
 public:
  // Both must outlive the writer; without a speller, a run that is no
  // character's code is written as its code between brackets.
  CopyWriter(const Alphabet& alphabet, const Speller* speller);

  // The next symbol ('.' or '-') and the costs of the gap before it
  // (unused for the first); the text it makes sure.
  std::string push(char symbol, const GapEvidence::Costs& gapBefore);
  // That `dots` dot lengths of silence follow the last symbol, a word's end
  // from `wordEnds` dots on; the text it makes sure.
  std::string silence(double dots, double wordEnds = kWordEndsAfterDots);
  // The end of the sound: the rest of the text.
  std::string finish();
  // True once some text was given.
  bool wroteAny() const { return anyWritten_ || !run_.empty(); }

 private:
  std::string writeRun();
  std::string spelled() const;

  const Alphabet& alphabet_;
  const Speller* speller_;
  std::string run_;                        // symbols since the last sure gap
  std::vector<GapEvidence::Costs> inside_;  // the boundaries inside the run
  bool doubtful_ = false;                   // some boundary inside may hold a gap
  bool wordEnded_ = true;                   // no blank owed before the next character
  bool anyWritten_ = false;
};

// A stretch of a copy: its text (with the blank before it when a word
// ended) and the symbol where the marks it was read from begin.
struct CopyPiece {
  std::size_t firstSymbol = 0;
  std::string text;
};

// The copy CopyWriter writes of a whole reading: `morse`, with the costs
// of the gap before each symbol after the first in `gapCosts`, in the
// pieces it is written in.
std::vector<CopyPiece> copyPieces(std::string_view morse, const std::vector<GapEvidence::Costs>& gapCosts,
                                  const Alphabet& alphabet, const Speller* speller);

// The pieces' text, in one.
std::string joined(const std::vector<CopyPiece>& pieces);
