#pragma once

#include <complex>
#include <cstddef>
#include <deque>
#include <optional>
#include <span>
#include <vector>

#include "gap_evidence.hpp"
#include "keying.hpp"
#include "listener.hpp"
#include "timing.hpp"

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
  // What came before costs no wait: the tone is judged with the two
  // seconds before it too. From half a second alone, the tone's frequency
  // moves by up to 4 Hz from one to the next at 0 dB, and bench/limit.py
  // dev's live copy of ebook2cw at 20 wpm and -9 dB read 12.3% of its
  // characters wrong; from 2, 4, 8 and 16 segments before, 10.1%, 9.3%,
  // 8.2% and 8.2% (cw 20 wpm: 7.0% alone, 7.6% with 8 before). With 8 the
  // judged tone trails a drifting one (bench/impairments.py dev, 100 Hz
  // across a line, live: 3.5% against 0.0% with 4 or fewer).
  std::size_t segmentsBefore = 4;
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
  // Read without a threshold, a first sender is learnt from this many
  // marks when its dots stand plainDotSnrToStart above the noise (a dot's
  // energy over the noise density: 50 is about -2 dB in 2.4 kHz at 20 wpm)
  // and each mark and space lies within plainRatioToStart of the standard
  // grid's lengths; symbols are given from then, and until it is learnt
  // from marksToLearnTheSpeed it is learnt again from the whole window
  // every learnEveryMs. Set by bench/live.py dev (the first character): at
  // 16 marks always, 2.77 s from its letter gap (median of ten lines);
  // from 8 plain ones, 1.68 s. Taking word gaps from so few marks too lost
  // unixcw's extra letter spacing 3 to 5 points live (bench/limit.py dev's
  // senders, the same files); letting any marks clear of the boundaries
  // between kinds start the reading lost tests/golden's poor spacing its
  // word spaces; without the dots' floor, forty lines at -8 dB lost 0.6
  // points.
  std::size_t marksToStartSoftly = 8;
  double plainDotSnrToStart = 50, plainRatioToStart = 1.35;
  // After a quiet of kTransmissionPauseMs another station may key, and the
  // sender is learnt again from the sound after it (MarkSettler), where
  // the latest reading's dots stood this far over the noise (as
  // plainDotSnrToStart; 20 is about -6 dB in 2.4 kHz at 20 wpm). In deep
  // noise a quiet is as likely marks the noise hid: bench/limit.py dev's
  // live copy at -11 dB (15 lines each of ebook2cw and cw at 20 wpm) read
  // 35.1% and 25.3% of its characters wrong against 33.7% and 23.6% when
  // every quiet was taken for a pause. A contact's weaker side 12 Hz off
  // the louder one, at 6 dB, read 34 (the tone judged from the seconds
  // before trails it).
  double leastPauseDotSnr = 20;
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
  // Read without a threshold (ListenSettings::soft): the sender is learnt
  // from the whole window once every learnEveryMs until it is, then from
  // the latest relearnWindowMs every relearnEveryMs (a new sender's speed
  // is learnt within that); in between only the latest softWindowMs are
  // read, and a mark is given once softSettleDots dots of sound followed
  // it (the likeliest keying's choices settle within a character or two).
  // On a clean minute at 20 wpm (bench/live.py's long stream), learning
  // from the whole 20 s window every 10 s cost as much as all the short
  // readings together; short readings of 4 s read their spaces by the
  // marks of 4 s alone until the marks given were read with them
  // (withMarksGiven): "?" came as "UNE". But in deep noise the marks of a
  // whole reading are the surer, the levels and the drift followed over
  // more sound: relearnt from the latest 10 s every 10 s, bench/limit.py
  // dev's live copy of ebook2cw at 20 wpm read 2.8%, 10.0% and 21.7% of
  // its characters wrong at -8, -9 and -10 dB (30 lines a level); from the
  // whole 20 s every 3 s, 2.2%, 8.3% and 19.2%; every 2 s, 2.4%, 9.4% and
  // 19.6% (cw 20 wpm at -9 dB: 7.2%, 4.0%, 4.5%). A 64 s line at -9 dB
  // then costs 4.5 s of a core against 1.6 (7% against 2.5%, measured
  // beside another job).
  std::size_t learnEveryMs = 1000, relearnEveryMs = 3000, relearnWindowMs = 20000, softWindowMs = 4000;
  // Whether the windows are read with the code (SoftKeyingSettings::
  // readWithCode). Not live: each 4 s window read ten times a second cost
  // three times as much so (a 63 s line at 20 wpm: 5.7 s of a core against
  // 1.9), and what the code took each mark for would have to follow the
  // marks as they are given (withMarksGiven, withoutGlitches).
  bool readWithCode = false;
  // Nothing is read from less sound than this (ms): the noise is measured
  // a quarter of a second at a time, over a second around each moment, and
  // 62 ms of crackle read as three marks far above a noise so measured
  // (tests/listening_test.cpp).
  std::size_t leastSoftWindowMs = 1000;
  // A sender read by its laws (readByLaws) stays so, learnt again, while
  // its spaces inside letters last lightWeightingKept dots or more (and a
  // first sender whose every kind was seen is so read from there): cw -k
  // 45 at 16 wpm, learnt from 10 s at a time, read 1.27 to 1.54, and each
  // time it fell under kLightWeighting its spaces were read otherwise, two
  // words in garbage (bench/limit.py's cw senders).
  double lightWeightingKept = 1.15;
  // A first sender not plain, whose spaces fall apart as a light keyer's
  // (the longest tenth kApartLetterGaps times the shortest quarter), is
  // not learnt while some kind of mark or space is unseen and its spaces
  // inside letters last lightWeightingKept or more, until this many marks
  // are in. cw -k 45 at 16 wpm, -6 dB, learnt from its first 19 marks,
  // read 1.19 dots, its letter gaps unseen, and readKeying read it element
  // by element until it was learnt again ten seconds on ("TTTGE3DTST" for
  // "oz3xst"). Set by bench/limit.py dev's senders, live (15 lines a
  // level): weighting 45 at -6 and -8 dB 0.6% and 0.9% against 12.4% and
  // 9.5%; ebook2cw and the other cw senders alike or better. unixcw's
  // extra letter spacing never shows its letter gaps' kind (its six dots
  // go to the word gaps' law): waiting without end, it lost its first
  // characters as the window slid past them; at 24 marks, weighting 45
  // lost 2.8 points at -8 dB. The first character waits for it: at -6 dB
  // (bench/live.py dev --limit 10, both builds in one sitting) 3.99 s from
  // its letter gap against 2.98 s, every first character right against
  // nine in ten. Poor spacing (tests/golden's, inside 1.4 dots, between
  // 1.9 times that) does not fall apart so, and is learnt as before:
  // waiting, its live copy lost its words.
  std::size_t marksToSeeEachKind = 32;
  // A mark shorter than this share of a dot is no mark: a burst of crackle
  // a few ms long stands so far above the noise that no law of lengths
  // outweighs it (tests/listening_test.cpp), while a keyer weighting of 40
  // keys dots of 0.8.
  double shortestSoftMarkDots = 0.5;
  // softSettleDots: chosen, not tuned (a word gap and a half); on
  // bench/live.py's held-out lines it gives a character 0.81 s after its
  // letter gap (median), every condition within a point of the whole file.
  double softSettleDots = 10;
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
  // The sender's gaps between letters and between words by the latest
  // reading (ms, 0 before any), and the quiet that ends its word
  // (Heard::wordEndsAfterSeconds).
  double letterGapMs() const { return letterGapMs_; }
  double wordGapMs() const { return wordGapMs_; }
  double wordEndsAfterMs() const { return wordEndsAfter(letterGapMs_, wordGapMs_); }
  // The speed of the latest reading (its median dot; 0 before any).
  double wordsPerMinute() const { return wordsPerMinute_; }
  bool heardAny() const { return delivered_ > 0; }
  // How many times another sender was learnt after a quiet (a contact's
  // other side), and the marks given since are its.
  std::size_t sendersTaken() const { return sendersTaken_; }
  // How much of a window ending at `windowEnd` ms and `windowSize` long
  // the next read reads (its latest ms; 0 for none).
  std::size_t msToRead(std::size_t windowEnd, std::size_t windowSize, bool ending) const;
  // The marks of the latest reading without a threshold, given or not yet
  // (ms of the sound, in order): the marks given within the window, then
  // those read after them. Empty before a reading.
  const std::vector<MarkSpan>& latestMarks() const { return latestMarks_; }
  // The sums of the next readings passed a low-pass with this
  // noiseDifferenceShare (SoftKeyingSettings).
  void setNoiseDifferenceShare(double share) { listen_.softKeying.noiseDifferenceShare = share; }

 private:
  // A reading of the window (or of its latest part, from `start` ms of the
  // sound), and how much of its end may still move (ms).
  struct WindowReading {
    Keying keying;
    Heard heard;
    std::size_t start;
    double unsettledMs;
  };
  std::optional<WindowReading> readByThreshold(std::span<const std::complex<float>> sums, std::size_t windowStart,
                                               std::size_t hop, bool ending);
  // What a reading without a threshold reads of a window ending at `now`
  // ms and `size` long: its latest `ms` (0 for none), and whether it
  // learns the sender from them.
  struct SoftRead {
    std::size_t ms = 0;
    bool learns = false;
  };
  SoftRead softReadOf(std::size_t now, std::size_t size, bool ending) const;
  std::optional<WindowReading> readSoftly(std::span<const std::complex<float>> sums, std::size_t windowStart,
                                          bool ending);
  Keying withMarksGiven(const Keying& read, std::size_t start) const;
  void settle(const WindowReading& reading, std::size_t now, bool ending, std::vector<HeardSymbol>& heard);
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
  double letterGapMs_ = 0, wordGapMs_ = 0;
  struct Sender {
    double dotMs;
    KeyingPriors laws;
    bool byLaws;  // its spaces read by its laws (readByLaws), as a light keyer's
    std::size_t marks;  // learnt from (marksToLearnTheSpeed when a pause ended the learning)
  };
  std::optional<Sender> sender_;     // learnt (read without a threshold)
  std::size_t sumsAtLearning_ = 0;   // the sound heard at the last learning (ms)
  // After a quiet of kTransmissionPauseMs, another station may key: the
  // sender is learnt again from the sound after the quiet's middle
  // (transmissionFromMs_) alone, and the one before it (earlier_) kept
  // unless their speeds lie kOtherSenderRatio apart; only where the
  // latest reading's dots stood LiveSettings::leastPauseDotSnr over the
  // noise.
  void noteTransmissionPause(std::size_t now);
  void settleQuietWhileLearning(std::size_t now);
  bool keyedAgain(const std::vector<std::complex<float>>& sums, std::size_t start) const;
  std::optional<Sender> earlier_;
  std::size_t transmissionFromMs_ = 0;
  std::size_t sendersTaken_ = 0;
  double latestDotSnr_ = 0;
  // The marks settled within the window (start and end, ms of the sound).
  std::deque<std::pair<double, double>> recentMarks_;
  std::vector<MarkSpan> latestMarks_;
};
