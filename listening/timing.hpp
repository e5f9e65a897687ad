#pragma once

#include <cmath>
#include <string>
#include <vector>

#include "gap_evidence.hpp"
#include "keying.hpp"

// What was heard, read as Morse: each mark a dot or a dash, each space a
// gap inside a letter, between letters or between words, with probabilities.
struct Heard {
  std::string morse;                         // the likelier reading of each mark
  std::vector<float> dashProbability;        // by mark
  std::vector<GapEvidence::Costs> gapCosts;  // by space, minus the log probability of each gap
  // By mark, how much likelier the sound is with the key down all through
  // it than up (a log likelihood ratio); empty where not weighed.
  std::vector<float> markOdds;
  double dotSeconds = 0;                     // the dot length learnt (its median over the recording)
  // The sender's gaps between letters and between words as learnt (0 where
  // nothing was read).
  double letterGapSeconds = 0, wordGapSeconds = 0;
  // Where senders keyed in turn, each read at its own speed (readTransmissions):
  // the mark each began at, its dot and its gaps; empty for one sender.
  struct Sender {
    std::size_t firstMark = 0;
    double dotSeconds = 0, letterGapSeconds = 0, wordGapSeconds = 0;
    double wordsPerMinute() const { return dotSeconds > 0 ? 1.2 / dotSeconds : 0; }
    double wordEndsAfterSeconds() const;
  };
  std::vector<Sender> senders;
  double wordsPerMinute() const { return dotSeconds > 0 ? 1.2 / dotSeconds : 0; }
  double wordEndsAfterSeconds() const;
};

// The quiet after a character that tells the end of a word from the end of
// a letter, for a sender whose letter and word gaps are `letterGap` and
// `wordGap` (any one unit): the geometric middle of the two.
inline double wordEndsAfter(double letterGap, double wordGap) { return std::sqrt(letterGap * wordGap); }
inline double Heard::wordEndsAfterSeconds() const { return wordEndsAfter(letterGapSeconds, wordGapSeconds); }
inline double Heard::Sender::wordEndsAfterSeconds() const { return wordEndsAfter(letterGapSeconds, wordGapSeconds); }

// Reads `keying` (lengths in ms). The speed is learnt from the recording:
// the marks fall into two groups, dots and dashes, and each mark is judged
// against the groups of the marks near it (the speed may drift), with the
// odds that the timing's jitter gives. A space is measured in dots of its
// neighbourhood: a gap inside a letter is one dot give or take the jitter,
// and the sender's own letter and word gaps are learnt from the spaces
// (starting from the standard three and seven dots), so that however short
// they are, it is they that count; each kind keeps some probability, as
// spacing may be poor.
Heard readKeying(const Keying& keying);

// The dot length (ms) that the marks of `keying` suggest: the centre of the
// shorter of their two groups (by length ratio); 0 without marks.
double dotLengthOf(const Keying& keying);
