#pragma once

#include <string_view>
#include <vector>

#include "arguments.hpp"
#include "files.hpp"
#include "sentence_search.hpp"
#include "vocabulary.hpp"

// The sentences a search found, best first, one line each as --scores and
// --explain ask (lines are written whole even when interrupted); `morse`
// is the signal they decode. Closes the console and returns the program's
// exit status: with no sentences, `noDecoding` is reported and the run fails.
int printSentences(const std::vector<ScoredSentence>& sentences, const Vocabulary& vocabulary, std::string_view morse,
                   const Options& options, OutputFile& console, std::string_view program,
                   std::string_view noDecoding);
