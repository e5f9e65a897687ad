#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "language_model.hpp"
#include "vocabulary.hpp"

// What the score of a sentence's next word depends on: the model's state
// after the words so far, and the last word itself (a vocabulary index or
// one of the markers below), which the lattice records. Partial sentences
// with equal histories are scored alike from there on, which is what lets
// the search merge them.
struct WordHistory {
  // Markers in place of a vocabulary index.
  static constexpr Vocabulary::Index kSentenceStart = UINT32_MAX;  // the start of the sentence
  static constexpr Vocabulary::Index kUnknown = UINT32_MAX - 2;    // a word outside the vocabulary
  static constexpr Vocabulary::Index kSpelled = UINT32_MAX - 3;    // a token spelled out, no word of the vocabulary

  Vocabulary::Index last = kSentenceStart;
  // Empty after a word the model lacks or a spelled token: the model
  // knows it no better than any unknown word, and looks back no further.
  LanguageModel::State context;

  friend bool operator==(const WordHistory&, const WordHistory&) = default;
};

template <>
struct std::hash<WordHistory> {
  std::size_t operator()(const WordHistory& history) const noexcept {
    return std::hash<LanguageModel::State>()(history.context) * 31 + history.last;
  }
};
