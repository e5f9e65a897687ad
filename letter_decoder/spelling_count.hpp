#pragma once

#include <string_view>

#include "exact_count.hpp"
#include "progress.hpp"

// The number of sequences of the letters a..z whose codes, run together, are
// `morse`. The empty signal has one (no letters); a signal holding a byte
// other than a dot or a dash has none. `progress`, when given, hears how many
// positions are done.
ExactCount countSpellings(std::string_view morse, const ProgressReport& progress = {});
