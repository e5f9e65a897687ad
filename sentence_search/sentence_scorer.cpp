/*
 * Scores words against the language model and carries histories forward. word scores one step,
 * after folds word over a list and discards the scores, and end scores the model's sentence-end
 * marker.
 */
#include "sentence_scorer.hpp"

float SentenceScorer::word(Vocabulary::Index word, const WordHistory& history, WordHistory& next) const {
  const LanguageModel::WordId id =
      word == WordHistory::kUnknown || word == WordHistory::kSpelled ? LanguageModel::kNoWord : vocabulary_.modelId(word);
  float probability = 0.0f;
  // A spelled token costs spelledRunLogProb right after another spelled token, otherwise
  // spelledTokenLogProb; a word the model lacks costs unknownWordLogProb. Either way the next
  // history starts from an empty model state.
  if (word == WordHistory::kSpelled)
    probability = history.last == WordHistory::kSpelled ? settings_.spelledRunLogProb : settings_.spelledTokenLogProb;
  else if (id == LanguageModel::kNoWord) probability = settings_.unknownWordLogProb;
  if (id == LanguageModel::kNoWord) {
    next = {word, {}};
  } else {
    LanguageModel::State after;
    probability = model_.score(history.context, id, after);
    next = {word, after};
  }
  return probability + settings_.wordBonus;
}

WordHistory SentenceScorer::after(WordHistory history, std::span<const Vocabulary::Index> words) const {
  // Passes `history` as both input and output, which word allows.
  for (const Vocabulary::Index word : words) this->word(word, history, history);
  return history;
}

float SentenceScorer::end(const WordHistory& history) const {
  if (model_.sentenceEnd() == LanguageModel::kNoWord) return 0.0f;
  LanguageModel::State after;
  return model_.score(history.context, model_.sentenceEnd(), after);
}
