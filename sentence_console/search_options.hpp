#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "arguments.hpp"
#include "language_model.hpp"
#include "sentence_search.hpp"
#include "speller.hpp"
#include "vocabulary.hpp"

// The most sentences --best may ask for.
constexpr std::size_t kMostBest = 10000;
// The most slips --slips may allow: each one more multiplies the words
// tried at every position.
constexpr std::size_t kMostSlips = 3;

// The search settings that --best, --slips and --beam ask for; nothing,
// with the message written for `program`, when a value is out of its range.
std::optional<SearchSettings> searchSettingsOf(const Options& options, std::string_view program);

class OutputFile;

// Runs a program that prints sentences once its command line is read: the
// search settings of `options` (kBadArguments when one is out of range),
// then, with the standard streams guarded and interruptions ending it
// cleanly, `job` on standard output; a failure it throws is reported.
int runSentenceJob(std::string_view program, const Options& options,
                   const std::function<int(const SearchSettings&, OutputFile&)>& job);

// The model that --model names (the default one without it) and its
// vocabulary in the whole international code, with the words of --words
// added; unless --words-only, also the character model and speller of the
// tokens they lack. Null, with the message written, when a file cannot be
// read. The vocabulary refers to the model, the speller to the character
// model.
struct ModelAndWords {
  std::unique_ptr<LanguageModel> model;
  std::unique_ptr<Vocabulary> vocabulary;
  std::unique_ptr<CharacterModel> characters;
  std::unique_ptr<Speller> speller;  // null with --words-only
};
std::optional<ModelAndWords> loadModelAndWords(const Options& options, std::string_view program);
