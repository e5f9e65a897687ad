#pragma once

#include <complex>
#include <cstddef>
#include <optional>
#include <vector>

#include "keying.hpp"
#include "soft_keying.hpp"
#include "timing.hpp"

// Stations that key in turn on one frequency: a CQ and its answer, the
// two sides of a contact. Each keys at its own speed and by its own laws,
// and a recording read with one sender for all reads the slower one's
// letter gaps as word gaps, or the faster one's word gaps as letter gaps.

// A recording's keying and what it says.
struct SoftReading {
  SoftKeying soft;  // when read a transmission at a time, its speed and laws are the longest one's
  Heard heard;      // the same
};

// The marks of `keying` in transmissions: runs parted by a quiet of
// kTransmissionPauseMs or more, a run of fewer than kLeastTransmissionMarks
// marks joined to the neighbour it lies nearer. Each is the index of its
// first mark and how many it has.
struct Transmission {
  std::size_t firstMark = 0, marks = 0;
};
std::vector<Transmission> transmissionsOf(const Keying& keying);

// A sender's dot (ms) told from its marks alone: the marks part into two
// groups by length where the longer's median is kLeastDashToDot times the
// shorter's or more, and the shorter's median is the dot; nothing where
// they do not part so (all dots or all dashes), or either group has fewer
// than three.
std::optional<double> dotOfMarks(const Keying& keying, const Transmission& transmission);

// Whether `transmission` was read as no sender keys: kLeastTransmissionMarks
// marks or more whose dot cannot be told (all dashes, say, where a weaker
// station's marks were judged against a louder one's amplitude).
bool misread(const Keying& keying, const Transmission& transmission);

// Whether two dots (ms) are two senders': they lie kOtherSenderRatio apart.
bool sendersDiffer(double dotMs, double otherDotMs);

// The keying behind the tone's `sums` (one a millisecond), read as
// softKeyingOf reads it; where its transmissions' dots (dotOfMarks) lie
// kMayDifferRatio apart or more, each transmission is read again alone
// from the sums around it (up to the middle of the quiet on each side),
// and where the speeds so read lie kOtherSenderRatio apart or more, the
// readings are joined, a sure word gap between each two; else the whole's
// stands. A quiet that holds what the whole did not hear (kUnheardPowerRatio)
// is read alone too, and kept where it gives a transmission.
SoftReading readTransmissions(std::vector<std::complex<float>> sums, const SoftKeyingSettings& settings = {},
                              bool centreEach = false);

// A quiet longer than any word gap down to 8 wpm (7 dots of 150 ms;
// unixcw keys 10 units, 12 wpm), and enough marks to learn a sender from
// (about eight characters). Chosen, not tuned.
inline constexpr double kTransmissionPauseMs = 1000;
inline constexpr std::size_t kLeastTransmissionMarks = 24;
// Dashes of three dots, dots read up to half as long again by a noisy
// keying: the two groups lie twice apart or more.
inline constexpr double kLeastDashToDot = 2.0;
// Two senders whose dots differ by this: 20 and 26 wpm. Read at one speed
// for both, the marks of each say less: a contact's sides at 18 and 32
// wpm, read so by the skimmer, gave dots of 45 and 36 ms
// (tests/transmissions_test.cpp); each read alone, 66 and 36.
inline constexpr double kOtherSenderRatio = 1.3, kMayDifferRatio = 1.15;
// A quiet between transmissions (or before the first, or after the last)
// of kLeastUnheardMs or more, kUnheardMarginMs in from the marks on either
// side, whose mean power is kUnheardPowerRatio times that of the spaces
// inside the transmissions, holds a transmission the whole reading did not
// hear: a weaker station answering a louder one 10 dB up, its marks judged
// against the louder one's amplitude, read as no keying
// (bench/contacts.py dev: "qrz? de jh2t" lost between a louder station's
// two lines). It is read alone, and kept where it gives
// kLeastTransmissionMarks marks or more, whatever its speed. Chosen, not
// tuned: 24 marks at 40 wpm last some 3 s; a weak station's marks at 6 dB
// in 2.4 kHz lift a quiet's power three times.
inline constexpr double kLeastUnheardMs = 2500, kUnheardMarginMs = 250, kUnheardPowerRatio = 2;
