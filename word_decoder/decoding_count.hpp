#pragma once

#include <optional>
#include <string_view>

#include "dictionary.hpp"
#include "exact_count.hpp"
#include "progress.hpp"

// The number of ways to split `morse` into a sequence of dictionary entries
// whose codes, run together, are `morse`: the complete decodings the dialogue
// would ask about. Entries that share a code count once each. The empty
// signal has one decoding (no words); `progress`, when given, hears how many
// positions are done. Returns nothing when there are
// infinitely many: an entry has the empty code and a non-empty signal has a
// decoding, which empty-code words can then be slipped into anywhere.
std::optional<ExactCount> countDecodings(std::string_view morse, const Dictionary& words,
                                         const ProgressReport& progress = {});
