#pragma once

#include <cstddef>

#include "gap_evidence.hpp"
#include "sentence_scorer.hpp"
#include "sentence_search.hpp"
#include "sure_gaps.hpp"
#include "timing.hpp"

// What a sentence search over what was heard is to weigh: the evidence of
// its gaps, held to what is sure (honouringSureGaps), and what taking each
// mark the other way costs; the whole recording, --revise and any other
// reading of heard symbols ask this one function.
struct SearchProblem {
  GapEvidence gaps;
  ScoringSettings scoring;
  SearchSettings settings;
};

// Without slips asked for, a search may take as many doubtful marks the
// other way, up to this many, and assumes no other slip.
inline constexpr std::size_t kMostDefaultSlips = 2;

// The problem of reading `heard` with `scoring` and `settings`, its sure
// gaps held as `holding` says. With `slipsAsked` (the user chose how many
// slips), every slip stays as `scoring` prices it; otherwise only doubtful
// marks (mark_doubt.hpp) may be taken the other way.
SearchProblem searchProblemOf(const Heard& heard, Holding holding, ScoringSettings scoring, SearchSettings settings,
                              bool slipsAsked);
