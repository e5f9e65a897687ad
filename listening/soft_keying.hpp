#pragma once

#include <complex>
#include <span>

#include "keying.hpp"
#include "keying_model.hpp"
#include "timing.hpp"

// How the keying is read without a threshold; each constant names the
// benchmark that set it.
struct SoftKeyingSettings {
  // The speeds tried, as dot lengths (ms: 60 wpm down to 8), a factor
  // apart; the likeliest is refined by quarters of that factor each way.
  double shortestDotMs = 20, longestDotMs = 150, speedFactor = 1.2;
  // The grids: a coarse one (a quarter of a dot) for the first rounds, a
  // fine one (a sixteenth) for the last: with an eighth, lengths 5 ms apart
  // at 25 wpm lost tests/golden's poor spacing its letter gaps.
  double coarseStepDots = 0.25, fineStepDots = 0.0625;
  // The tone's amplitude is followed through fading by the marks within
  // this many ms (a Gaussian's spread): fading of 0.1–0.5 Hz moves it over
  // seconds. With 600 ms a clean line fading 10 dB at 0.5 Hz lost the marks
  // at the bottom of each fade (the amplitude read there was the peaks');
  // with 300 it is read exactly, and bench/limit.py dev at 0 to -12 dB is
  // as before (5% crossed at -8.5 dB both, -9 dB 7.8% against 8.2%).
  double amplitudeSpreadMs = 300;
  // Rounds of reading the keying, then the amplitude, the drift and the
  // sender's laws again from it (expectation–maximisation by the best path).
  // Set by bench/limit.py dev (20 wpm, 15 lines a level, every build on the
  // same recordings), where at -11 dB the levels and laws read from the
  // first rounds are still poor: 3 rounds read 19.8% and 20.2% of
  // ebook2cw's characters wrong (two draws of the noise) and 13.4% of cw's;
  // 4 rounds 19.6%, 18.7% and 13.1%; 5 rounds 18.8%, 18.4% and 12.9%; 8
  // rounds 18.8%, 18.2% and 13.1%. From 0 to -9 dB, and for cw's weighting
  // 40 and 45 and its extra letter spacing, 5 rounds read as 3 within 0.6
  // points (whole file and live). Every round but the last reads on the
  // coarse grid, so two more cost little: 795 s of recordings read in
  // 18.2 s of a core against 19.8.
  int rounds = 5;
  // Below this energy of a dot over the noise's density (E/N0, as a ratio),
  // what was read is noise: no keying. The best detector there is errs on
  // one dot in ten at 5 dB; pink noise alone, whose low end passes for a
  // tone, reads as no keying (tests/golden).
  double leastDotSnr = 3.0;
  // The noise is measured from the differences of neighbouring 5 ms sums
  // (soft_keying.cpp), which for sums of white noise vary as 2·5·σ²; sums
  // that passed a low-pass filter vary less: this share of it
  // (noiseDifferenceShareOf gives it for a filter's taps).
  double noiseDifferenceShare = 1.0;
  // Whether the last reading decodes the code's characters with the key
  // (likeliestLetteredKeying) where the sender's spacing allows
  // (readsWithCode).
  bool readWithCode = true;
  // Whether a keying read with the code is read again on its sender's grid
  // where its marks start on one (readOnGrids, soft_keying.cpp).
  bool readOnGrid = true;
  // Whether a keying read with the code on no grid is read again by laws
  // drawn tight about its sender's lengths, where that reading is the
  // likelier (readOnFixedLengths, soft_keying.cpp).
  bool readOnFixedLengths = true;
  KeyingPriors priors;
};

// The noiseDifferenceShare of sums of white noise that passed a filter of
// `taps` (one a millisecond).
double noiseDifferenceShareOf(const std::vector<double>& taps);

struct SoftKeying {
  Keying keying;     // empty when nothing keyed was heard
  double dotMs = 0;  // the speed chosen
  double dotSnr = 0;     // a dot's energy over the noise density (ratio, the median over the marks)
  KeyingPriors laws;     // the sender's own, learnt (centres in dots of dotMs)
  bool eachKindSeen = false;  // every law learnt from the sending, none left as the prior's (SenderLaws)
  // What the code reading took each of keying.lengths for: a dot or a dash,
  // a space inside a letter, between letters or between words (unread where
  // it left a quiet to its length); empty where it did not read.
  std::vector<SegmentKind> kinds;
  // How sure the sound is of each mark of `keying`: the log likelihood
  // ratio of the key down all through it over the key up.
  std::vector<float> markOdds;
};

// A sender's unit (ms) from its dots of `dotMs` and its laws: a dot and the
// space after it, halved (a keyer's shaped edges take from the one what
// they give the other).
inline double senderUnitMs(double dotMs, const KeyingPriors& laws) { return dotMs * (1 + laws.innerDots) / 2; }

// Whether `laws` keep the gaps between letters kApartLetterGaps times the
// spaces inside them.
bool spacedApart(const KeyingPriors& laws);
// Whether a sender of `laws` is read with the code: its spacing apart, and
// a letter's end (a letter or word gap) kLeastBetweenShare of the spaces
// after a mark or more. A sender keys about three spaces a character, one
// of them between letters (0.30 read from ebook2cw at -11 dB); where
// letter gaps are compressed to 1.5 dots the spaces inside letters take
// them in and only the word gaps, 0.1 of the spaces, are read between
// letters (bench/listening.py's compressed spacing, read with the code,
// lost 5 points). With cw -g 3 the letter gaps of six dots pass for word
// gaps: the share counts both.
bool readsWithCode(const KeyingPriors& laws);
constexpr double kLeastBetweenShare = 0.2;

// The likeliest keying behind the tone's sums, one per millisecond: the
// noise measured from the sums (neighbouring milliseconds' differences,
// followed as it changes), the tone's amplitude followed through fading,
// the speed chosen by likelihood, the sender's own timing learnt, the
// tone's drift within each second followed.
// The sums are taken by value: they are turned to follow the tone's drift.
SoftKeying softKeyingOf(std::vector<std::complex<float>> sums, const SoftKeyingSettings& settings = {});

// The same at a speed and with laws already learnt (a sender's, from
// softKeyingOf): no speed tried, no laws learnt, one round of following the
// amplitude (and the drift); for short stretches of a stream whose sender
// is known. The result's speed and laws are `dotMs` and `laws`, whatever
// is heard.
SoftKeying softKeyingAt(std::vector<std::complex<float>> sums, double dotMs, const KeyingPriors& laws,
                        const SoftKeyingSettings& settings = {});

// What `soft` says in Morse, read by the sender's laws where the
// spaces inside letters are kLightWeighting dots or more and those between
// letters kApartLetterGaps times longer still (a keyer weighting under 50:
// cw -k 40 keys dots of 43 ms, spaces of 80 and 185), else by readKeying,
// whose reading of the spaces keeps more doubt where letter gaps shrink
// toward those inside letters (compressed and poor spacing, hand keying),
// which the laws' clusters merge. Where the spaces between letters were
// too few to learn their law (the first seconds of a live copy), the
// spaces inside letters alone decide: with the prior's 3 dots between
// letters, a live copy of cw -k 40 read every element as its own letter.
// Chosen on bench/limit.py dev's cw senders and tests/golden's poor
// spacing (inside 1.4 dots, between 1.9 times that).
// Its speed is the sender's unit (senderUnitMs).
Heard readSoftKeying(const SoftKeying& soft);
// What a space longer than any word gap costs as each kind of gap: a word
// gap, the others keeping the least probability any gap keeps.
GapEvidence::Costs pauseCosts();
// The same, by the sender's laws or not as `byLaws` says.
Heard readSoftKeying(const SoftKeying& soft, bool byLaws);
constexpr double kLightWeighting = 1.3, kApartLetterGaps = 2.1;
// Whether readSoftKeying reads `soft` by the sender's laws: its spaces
// inside letters `lightWeighting` dots or more, and those between letters
// kApartLetterGaps times longer (or too few to tell).
bool readByLaws(const SoftKeying& soft, double lightWeighting = kLightWeighting);
