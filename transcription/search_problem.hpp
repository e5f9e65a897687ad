#pragma once

#include <cstddef>

#include "gap_evidence.hpp"
#include "sentence_scorer.hpp"
#include "sentence_search.hpp"
#include "sure_gaps.hpp"
#include "timing.hpp"

// What a sentence search over what was heard is to weigh: the evidence of
// its gaps, held to what is sure (honouringSureGaps), and what taking each
// mark the other way, or for one the noise made, costs; the whole recording, --revise and any other
// reading of heard symbols ask this one function.
struct SearchProblem {
  GapEvidence gaps;
  ScoringSettings scoring;
  SearchSettings settings;
};

// Without slips asked for, a search may take as many doubtful marks the
// other way or for the noise's, up to this many, and assumes no other slip.
inline constexpr std::size_t kMostDefaultSlips = 2;

// ln P that a spelled token follows a spelled token in a whole recording's
// copy (in place of ScoringSettings::spelledRunLogProb, tuned on written
// copies without word gaps, where a run's ends are the spellings' to tell:
// a recording's word gaps are heard). With marks the noise made taken as
// such (addCosts), a run that spells garbage ("ua7q 6 4o9qs" for "ha7q de
// 4x9qs" at -11 dB) otherwise still beats the words by the run's
// cheapness. Set by bench/limit.py dev, whole file, 15 lines a set: the
// sum of 7 sets' character error rates (ebook2cw at -9, -10 and twice at
// -11 dB, cw at -9 and -11, cw weighting 40 at -9) was 73.3 points before,
// 72.1 with the marks taken as the noise's alone, 72.7 / 69.7 / 70.5 with
// them and -3 / -4 / -6 here (at -11 dB ebook2cw 18.8% and 18.4% to 18.2%
// and 18.0%, cw 12.9% to 10.9%; at -10 dB 9.5% to 8.6%; weighting 40 at -9
// dB 8.6% to 9.0%); -4 alone, 74.5. ebook2cw at 30 wpm, -9 dB: 4.4% to
// 3.8%. At 0 and -6 dB, five senders read as before. The live copy's
// revision, whose marks come without their odds, keeps the written
// copies' price: with this one, ebook2cw at -10 dB lost 0.8 points.
inline constexpr float kHeardSpelledRunLogProb = -4.0f;

// The problem of reading `heard` with `scoring` and `settings`, its sure
// gaps held as `holding` says. With `slipsAsked` (the user chose how many
// slips), every slip stays as `scoring` prices it (a mark's own odds where
// cheaper); otherwise only doubtful marks (mark_doubt.hpp) may be taken the
// other way or for the noise's.
SearchProblem searchProblemOf(const Heard& heard, Holding holding, ScoringSettings scoring, SearchSettings settings,
                              bool slipsAsked);
