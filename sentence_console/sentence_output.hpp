#pragma once

#include <string_view>
#include <vector>

#include "files.hpp"
#include "sentence_search.hpp"
#include "vocabulary.hpp"

// How sentences are shown.
struct Layout {
  bool scores;   // before each sentence, its score and how far it is behind the best
  bool explain;  // under each sentence, the signal laid on its words
};

// One line per sentence, best first, laid out by `layout`; `morse` is the
// signal they decode. Lines are written whole even when interrupted.
void writeSentences(const std::vector<ScoredSentence>& sentences, const Vocabulary& vocabulary,
                    std::string_view morse, Layout layout, OutputFile& console);
