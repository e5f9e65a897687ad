#pragma once

#include <string>
#include <vector>

#include "gap_evidence.hpp"
#include "timing.hpp"

// How sure a gap must be to be written in a copy: no more than this
// probability left for the other readings (the reading of spaces never
// gives a kind less than 2%).
constexpr float kDoubtLeft = 0.05f;

// The signal heard with the gaps that are sure: " " for a gap (of a letter
// or a word), " / " for a word gap.
std::string signalWithSureGaps(const Heard& heard);

// What the recording is sure of, as signalWithSureGaps writes it, the
// other readings costing at least kSureGapCost; and, where the runs of
// marks between sure gaps are nearly all one character's code (at least
// kRunsThatAreCharacters of them, as in a written copy: the sender's
// letter gaps stand apart), each such run held as that character. So the
// characters heard come back, and the model decides only where the spacing
// is doubtful. (From a hurried hand a letter gap may pass unseen inside a
// run: "on" run together reads as the code of 9, and most runs are no
// character at all.)
std::vector<GapEvidence::Costs> honouringSureGaps(const Heard& heard);

// Set on development recordings: radio lines of radio_dev.txt keyed by
// ebook2cw at 25 and 35 wpm (bench/radio.py dev), where holding to the
// runs takes the character errors from 46% to 8%, and dev.txt keyed with
// compressed spacing (bench/listening.py), where holding to them
// regardless lost 20 of 40 sentences.
constexpr float kSureGapCost = 12.0f;
