#pragma once

#include <cstddef>
#include <cstdint>

#include "language_model.hpp"
#include "vocabulary.hpp"

// How sentences are scored and how much of the search is kept.
struct SearchSettings {
  std::size_t best = 10;                // sentences wanted
  std::size_t statesPerPosition = 16;   // beam: word histories kept at each position
  float wordBonus = -1.0f;              // added for every word: a cost, as the model favours short words
  float unknownWordLogProb = -16.0f;    // ln P of a word the model lacks
};

// Stand-ins for vocabulary indices in a history.
inline constexpr Vocabulary::Index kSentenceStart = UINT32_MAX;  // the start of the sentence
inline constexpr Vocabulary::Index kNothing = UINT32_MAX - 1;    // nothing that far back

// Scores words given the two before them, as a sentence is scored: the
// model's log probability (natural log) plus the word bonus, or the
// unknown-word cost for a word the model lacks. An unknown word in the
// history cuts the history short.
class SentenceScorer {
 public:
  SentenceScorer(const LanguageModel& model, const Vocabulary& vocabulary, const SearchSettings& settings)
      : model_(model), vocabulary_(vocabulary), settings_(settings) {}

  // The score of `word` after `before` `last`.
  float word(Vocabulary::Index word, Vocabulary::Index before, Vocabulary::Index last) const;
  // ln P(end of sentence | before last); 0 for a model without an end marker.
  float end(Vocabulary::Index before, Vocabulary::Index last) const;

 private:
  LanguageModel::WordId modelId(Vocabulary::Index word) const;
  float logProb(LanguageModel::WordId word, Vocabulary::Index before, Vocabulary::Index last) const;

  const LanguageModel& model_;
  const Vocabulary& vocabulary_;
  const SearchSettings& settings_;
};
