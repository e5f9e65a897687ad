#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "vocabulary.hpp"

// What a trigram model's score of the next word depends on: the two words
// before it, oldest first, each a vocabulary index or one of the markers
// below. Partial sentences with equal histories are scored alike from there
// on, which is what lets the search merge them.
struct WordHistory {
  // Markers in place of a vocabulary index.
  static constexpr Vocabulary::Index kSentenceStart = UINT32_MAX;    // the start of the sentence
  static constexpr Vocabulary::Index kNoneThatFar = UINT32_MAX - 1;  // the history runs out here
  static constexpr Vocabulary::Index kUnknown = UINT32_MAX - 2;      // a word outside the vocabulary
  static constexpr Vocabulary::Index kSpelled = UINT32_MAX - 3;      // a token spelled out, no word of the vocabulary

  Vocabulary::Index older = kNoneThatFar;
  Vocabulary::Index last = kNoneThatFar;

  // The history of a sentence's first word.
  static constexpr WordHistory beginSentence() { return {kNoneThatFar, kSentenceStart}; }

  // The history after `word` follows this one. Nothing before a spelled
  // token counts after it (the model knows it no better than any unknown
  // word, and looks back no further than it), so all histories that end
  // with one are the same.
  constexpr WordHistory then(Vocabulary::Index word) const {
    return word == kSpelled ? WordHistory{kNoneThatFar, kSpelled} : WordHistory{last, word};
  }

  friend constexpr bool operator==(const WordHistory&, const WordHistory&) = default;
};

template <>
struct std::hash<WordHistory> {
  std::size_t operator()(const WordHistory& history) const noexcept {
    return std::hash<std::uint64_t>()((std::uint64_t{history.older} << 32) | history.last);
  }
};
