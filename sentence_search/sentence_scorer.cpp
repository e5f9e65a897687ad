#include "sentence_scorer.hpp"

LanguageModel::WordId SentenceScorer::modelId(Vocabulary::Index word) const {
  if (word == kSentenceStart) return model_.sentenceStart();
  if (word == kNothing) return LanguageModel::kNoWord;
  return vocabulary_.modelId(word);
}

float SentenceScorer::logProb(LanguageModel::WordId word, Vocabulary::Index before, Vocabulary::Index last) const {
  const LanguageModel::WordId last1 = modelId(last);
  const LanguageModel::WordId last2 = last1 == LanguageModel::kNoWord ? LanguageModel::kNoWord : modelId(before);
  return model_.logProb(word, last1, last2);
}

float SentenceScorer::word(Vocabulary::Index word, Vocabulary::Index before, Vocabulary::Index last) const {
  const LanguageModel::WordId id = vocabulary_.modelId(word);
  const float probability = id == LanguageModel::kNoWord ? settings_.unknownWordLogProb : logProb(id, before, last);
  return probability + settings_.wordBonus;
}

float SentenceScorer::end(Vocabulary::Index before, Vocabulary::Index last) const {
  return model_.sentenceEnd() == LanguageModel::kNoWord ? 0.0f : logProb(model_.sentenceEnd(), before, last);
}
