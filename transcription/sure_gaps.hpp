#pragma once

#include <string>
#include <vector>

#include "certainty.hpp"
#include "gap_evidence.hpp"
#include "timing.hpp"

// The signal heard with the gaps that are sure (sureGapOf): " / " for a
// word gap, " " for any other gap.
std::string signalWithSureGaps(const Heard& heard);

// How firmly a search is held to what the recording is sure of.
enum class Holding {
  // A run between sure gaps held as its character, and a sure letter gap
  // held as no word gap, cannot be read otherwise; every other sure
  // reading costs the others kSureGapCost. A spelled token runs on over
  // sure letter gaps however long it is, so a search so held finds the
  // literal reading wherever every run is a character's code.
  firmly,
  // Every sure reading costs the others kSureGapCost: for a search the
  // firm holding leaves without a reading.
  softly,
};

// What the recording is sure of (sureGapOf), as a search is to hold to
// it: a gap where one is sure, no letter gap where a word gap is; and,
// where the runs of marks between sure gaps are nearly all one
// character's code (the character-run rule, characterRuns in
// certainty.hpp, as for a written copy: the sender's letter gaps stand
// apart), each such run held
// as that character and no word gap where a letter gap is sure. So the
// characters heard come back, and the model decides only where the spacing
// is doubtful. (From a hurried hand a letter gap may pass unseen inside a
// run: "on" run together reads as the code of 9, and most runs are no
// character at all.)
std::vector<GapEvidence::Costs> honouringSureGaps(const Heard& heard, Holding holding = Holding::firmly);
