#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "sentence_search.hpp"
#include "vocabulary.hpp"

// The signal under `sentence`, word by word ("word=symbols", two blanks
// apart), as the search laid it on `morse` from `start`, each assumed slip
// marked where it lies:
//   [x>y]  the copy's x where the word's code has y (flipped)
//   [+x]   a symbol x in the copy that the code lacks (added)
//   [-y]   the code's y, missing from the copy (dropped)
//   [gap]  a gap in the copy where the code has none (or a word gap inside a word)
// A token spelled out, no word of the vocabulary, is written with a tilde
// before its "=": "k1abc~=-.-.----...".
std::string explanation(const ScoredSentence& sentence, std::string_view morse, std::size_t start,
                        const Vocabulary& vocabulary);
