#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string_view>

#include "arguments.hpp"
#include "language_model.hpp"
#include "sentence_search.hpp"
#include "vocabulary.hpp"

// The most sentences --best may ask for.
constexpr std::size_t kMostBest = 10000;
// The most slips --slips may allow: each one more multiplies the words
// tried at every position.
constexpr std::size_t kMostSlips = 3;

// The search settings that --best, --slips and --beam ask for; nothing,
// with the message written for `program`, when a value is out of its range.
std::optional<SearchSettings> searchSettingsOf(const Options& options, std::string_view program);

// The model that --model names (the default one without it) and its
// vocabulary with the words of --words added; null, with the message
// written, when either cannot be read. The vocabulary refers to the model.
struct ModelAndWords {
  std::unique_ptr<LanguageModel> model;
  std::unique_ptr<Vocabulary> vocabulary;
};
std::optional<ModelAndWords> loadModelAndWords(const Options& options, std::string_view program);
