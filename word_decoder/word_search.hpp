#pragma once

#include <cstdio>
#include <string_view>

#include "dictionary.hpp"

class CandidateOrder;
class InputFile;
class OutputFile;

// Where the interactive search reads answers and writes its results; all
// four must outlive the search.
struct SearchIo {
  InputFile& answers;      // the person's answers
  OutputFile& console;     // questions and acceptance lines
  OutputFile& decodings;   // "decode_signs.txt": one line per complete decoding
  OutputFile& acceptances; // "possible.txt": one line per acceptance
};

// Splits `morse` into dictionary words with the person as judge, from position
// 0 until every level has run out of candidates or the answers end (then a line
// end is written to the console). Candidates come in dictionary order; a back
// answer takes back the last answer of its level, and at a level with nothing
// to take back it takes back the acceptance that opened the level. The depth is
// bounded by memory only. The words are indexed by code when the first
// question is due, so nothing is spent on them when none can be asked.
// With a `ranking`, each level's candidates come in its order instead (most
// likely first), ranked once when the level starts; everything else stays
// the same.
// A result that cannot be written ends the search at once with OutputError;
// a failed read of the answers ends it as their end does, and `io.answers`
// keeps the reason.
void trying(std::string_view morse, const Dictionary& words, SearchIo io,
            const CandidateOrder* ranking = nullptr);
