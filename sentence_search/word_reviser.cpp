/*
 * Reads the best sentence for the uncommitted symbols and keeps the word history that commits
 * advance. best runs a one-sentence search seeded with history_ and the speller. commit passes the
 * chosen words' indices through the scorer to extend history_, and restart resets history_ to the
 * scorer's start state.
 */
#include "word_reviser.hpp"

WordReviser::WordReviser(const Vocabulary& vocabulary, const LanguageModel& model, const ScoringSettings& scoring,
                         const Speller* speller)
    : vocabulary_(vocabulary),
      model_(model),
      speller_(speller),
      scorer_(model, vocabulary, scoring),
      history_(scorer_.start()) {}

std::vector<RevisedWord> WordReviser::best(std::string_view morse, const GapEvidence& gaps,
                                           const ScoringSettings& scoring, SearchSettings settings) const {
  std::vector<RevisedWord> words;
  if (morse.empty()) return words;
  // Only the front sentence is read, so one is all the search is asked for; settings is a copy, so
  // the caller's value is unchanged.
  settings.best = 1;
  const std::vector<ScoredSentence> sentences =
      bestSentences(morse, vocabulary_, model_, scoring, settings, {0, {history_, speller_}, &gaps});
  if (sentences.empty()) return words;
  const ScoredSentence& sentence = sentences.front();
  for (std::size_t i = 0; i < sentence.words.size(); ++i)
    words.push_back({std::string(sentence.token(i, vocabulary_)), sentence.placement[i].end, sentence.words[i]});
  return words;
}

void WordReviser::commit(const std::vector<RevisedWord>& words, std::size_t count) {
  std::vector<Vocabulary::Index> indices;
  // A count larger than the list is clipped to words.size().
  for (std::size_t i = 0; i < count && i < words.size(); ++i) indices.push_back(words[i].index);
  history_ = scorer_.after(history_, indices);
}

void WordReviser::restart() { history_ = scorer_.start(); }
