#include "sentence_scorer.hpp"

LanguageModel::WordId SentenceScorer::modelId(Vocabulary::Index word) const {
  switch (word) {
    case WordHistory::kSentenceStart: return model_.sentenceStart();
    case WordHistory::kNoneThatFar:
    case WordHistory::kUnknown:
    case WordHistory::kSpelled: return LanguageModel::kNoWord;
    default: return vocabulary_.modelId(word);
  }
}

float SentenceScorer::logProb(LanguageModel::WordId word, WordHistory history) const {
  const LanguageModel::WordId last = modelId(history.last);
  const LanguageModel::WordId older = last == LanguageModel::kNoWord ? LanguageModel::kNoWord : modelId(history.older);
  return model_.logProb(word, older, last);
}

float SentenceScorer::word(Vocabulary::Index word, WordHistory history) const {
  if (word == WordHistory::kSpelled) return settings_.spelledTokenLogProb + settings_.wordBonus;
  const LanguageModel::WordId id = modelId(word);
  const float probability = id == LanguageModel::kNoWord ? settings_.unknownWordLogProb : logProb(id, history);
  return probability + settings_.wordBonus;
}

float SentenceScorer::end(WordHistory history) const {
  return model_.sentenceEnd() == LanguageModel::kNoWord ? 0.0f : logProb(model_.sentenceEnd(), history);
}
