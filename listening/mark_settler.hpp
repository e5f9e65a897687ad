#pragma once

#include <complex>
#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "gap_evidence.hpp"
#include "keying.hpp"
#include "listener.hpp"

// How reading as the sound comes goes.
struct LiveSettings {
  // The keying is read again each time this much more sound is in (all
  // the reading of a stream at 8 kHz costs 0.6% of a core, bench/live.py;
  // every 100 ms keeps the wait for the next reading, on average, a
  // twentieth of a character's)...
  std::size_t everyMs = 100;
  // ...from this much of the latest sound: enough marks and spaces for
  // the speed and the sender's spacing to be learnt, as a whole recording
  // would teach them (about 40 characters at 20 wpm).
  std::size_t windowMs = 20000;
  // The tone is judged over shorter stretches than for a whole recording,
  // half a second, and from each stretch alone, which holds the symbols
  // back by less. Set by bench/live.py dev --limit 6 (20 wpm): a second
  // with one on each side gave 1.59 s from a letter gap to its character
  // (median); half a second with one on each side 1.19 s; half a second
  // alone 1.08 s, every line right at every noise level as before; a
  // quarter of a second alone 0.93 s, but one line in six came back wrong
  // at 10 dB, 0 dB and with drift.
  double segmentSeconds = 0.5;
  std::size_t segmentsAround = 0;
  // No symbol is given before this many marks are in: with fewer, the
  // dots and dashes of the start may not both be there to tell apart
  // ("t" then "h" read as six dashes by its first reading), nor the letter
  // gaps learnt well enough to be sure of (set by the keyed recordings of
  // tests/listening_test.cpp: at 10 marks the gap after the first "t" is
  // still in doubt). About five
  // characters.
  std::size_t marksToLearnTheSpeed = 16;
  // ...unless the sound after the window's last mark is this long (ms; 0
  // for never): a short transmission that ended is read whole.
  std::size_t pauseEndsLearningMs = 0;
  // A mark is given once the sound after it reaches this share of the
  // threshold's reach (see ListenSettings::reachDots), plus the level's
  // window: the threshold at a moment follows the levels around it, and
  // those after it may still come. Set by bench/live.py dev --limit 12
  // (20 wpm, the lines one after another): at the whole reach, 1.08 s from
  // a letter gap to its character (median) and 7.0% of the characters
  // wrong where the signal fades every 10 s; at half, 0.57 s and 8.0%
  // (whole-file reading: 12.1%); steady signals 0.0% either way.
  double settleReaches = 0.5;
  // A mark with this much silence (dots) on both sides is no character:
  // it is held until another follows it as closely, and dropped when none
  // does (noise crossing the threshold once the station stopped keying).
  // Set by bench/impairments.py dev, where the live copy of a drifting tone
  // ended in a stray "E", and bench/skimmer.py dev --live, where weak
  // stations' copies did ("EE I").
  double loneMarkDots = 10;
};

// One symbol heard, with the costs of the gap before it (nothing known
// before the first), its odds of being a dash, and when it sounded (ms
// from the start of the sound).
struct HeardSymbol {
  char symbol;
  float dashProbability;
  GapEvidence::Costs gapBefore;
  std::size_t startMs;
  std::size_t endMs;
};

// Gives the marks of a sliding window of a tone's sums as they settle:
// each reading reads the window's keying as a whole recording's is, and
// gives the marks far enough from the window's end that the threshold
// around them no longer moves (its reach and the level's window) and not
// given before (a mark of a later reading is the same mark as an earlier
// one, or a part of it, when it starts before the end of the last mark
// given: a new mark starts a space after it, and a reading moves an edge
// by a few ms).
class MarkSettler {
 public:
  explicit MarkSettler(ListenSettings listen = {}, LiveSettings live = {});

  // Reads the window `sums` (one per ms of `hop` samples, the first at
  // `windowStart` ms of the sound); the marks settled since the last
  // reading are appended. When `ending`, the sound ends with the window
  // and every mark is settled.
  void read(std::span<const std::complex<float>> sums, std::size_t windowStart, std::size_t hop, bool ending,
            std::vector<HeardSymbol>& heard);

  // The sound settled so far and the end of the last mark given (ms); the
  // dot length of the latest reading (ms, 0 before any).
  std::size_t settledMs() const { return settled_; }
  std::size_t lastMarkEndMs() const { return lastGivenEnd_; }
  double dotMs() const { return dot_; }
  // The speed of the latest reading (its median dot; 0 before any).
  double wordsPerMinute() const { return wordsPerMinute_; }
  bool heardAny() const { return delivered_ > 0; }

 private:
  bool pausedAfter(const Keying& keying, std::size_t windowMs) const;
  void giveUnlessLone(const std::vector<HeardSymbol>& settled, bool ending, std::vector<HeardSymbol>& heard);

  ListenSettings listen_;
  LiveSettings live_;
  std::size_t settled_ = 0;
  std::size_t lastEnd_ = 0;  // of the last mark settled
  std::size_t given_ = 0;    // marks settled
  std::optional<HeardSymbol> lone_;  // a mark after a long silence, held
  std::size_t lastGivenEnd_ = 0;
  std::size_t delivered_ = 0;  // marks given
  double dot_ = 0;
  double wordsPerMinute_ = 0;
};
