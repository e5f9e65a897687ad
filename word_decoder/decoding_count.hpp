#pragma once

#include <string_view>

#include "dictionary.hpp"
#include "exact_count.hpp"
#include "gap_evidence.hpp"
#include "progress.hpp"

// The number of ways to split `morse` into a sequence of dictionary entries
// whose codes, run together, are `morse`: the complete decodings the dialogue
// would ask about. Entries that share a code count once each. The empty
// signal has one decoding (no words); `progress`, when given, hears how many
// positions are done. (Words with the empty code could make the count
// endless, but a code is empty only when the code list is, and then every
// code is and no non-empty signal decodes: the count is always finite.)
// With `gaps`, only the decodings they allow count: a word gap where each
// entry ends and none inside it; inside, where the entry's word spells its
// code, no gap within a letter and a letter gap between letters.
ExactCount countDecodings(std::string_view morse, const Dictionary& words, const ProgressReport& progress = {},
                          const GapEvidence* gaps = nullptr);

// How far into `morse` runs of dictionary codes reach from its start: the
// largest p such that morse[0, p) is some sequence of the entries' codes
// run together (morse.size() when the whole signal decodes, 0 when no code
// starts it).
std::size_t decodableReach(std::string_view morse, const Dictionary& words);
