#pragma once

#include <string_view>

#include "exact_count.hpp"
#include "gap_evidence.hpp"
#include "progress.hpp"

// The number of sequences of the letters a..z whose codes, run together, are
// `morse`. The empty signal has one (no letters); a signal holding a byte
// other than a dot or a dash has none. `progress`, when given, hears how many
// positions are done.
// With `gaps`, only the spellings they allow count: no gap inside a letter,
// a gap (of a letter or a word) between two letters.
ExactCount countSpellings(std::string_view morse, const ProgressReport& progress = {},
                          const GapEvidence* gaps = nullptr);
