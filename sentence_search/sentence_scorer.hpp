#pragma once

#include <span>

#include "language_model.hpp"
#include "slips.hpp"
#include "vocabulary.hpp"
#include "word_history.hpp"

// How sentences are scored.
struct ScoringSettings {
  // Added for every word: a cost, as the model favours short words (set by
  // bench/sentences.py on the development set when the search was written).
  float wordBonus = -1.0f;
  float unknownWordLogProb = -20.0f;  // ln P of a word the model lacks (tuned with --words and a 663k-word list)
  // ln P that a token is one spelled out, before the probability of its
  // spelling by the character model (tuned by tune_sentences --open
  // --spelled on the development sets dev.txt and dev_unknown.txt, copies
  // with every letter gap: at -4 the unknown words come back most, 71%, and
  // the known sentences lose one in 150; at -5, 63% and one; at -6, 59.5%
  // and none; with kCharacterOrder's spelling model: at -4, 82.3% and two;
  // at -5, 81.0% and none; at -6, 75.9% and none).
  float spelledTokenLogProb = -5.0f;
  // ln P that a spelled token follows a spelled token ("tnx fer", "pse
  // qrs"; a word of the vocabulary may be spelled there too): once off the
  // model's words, the next token is as likely off them, and the spellings,
  // ends and starts, tell where one token ends. Tuned by tune_sentences
  // --open --spelled-run on the development sets, copies with every letter
  // gap and no word gap (top-1 on radio_dev, dev_unknown, dev): with words
  // of the vocabulary spelled only outside runs, -5 (no run) 25.0%, 81.0%,
  // 97.3%, and -3, -2, -1 no better than 25.0%; with them spelled in runs,
  // -1 30.0%, 81.0%, 97.3%; 0 35.0%, 83.5%, 97.3%; +1 40.0%, 82.3%, 96.7%
  // (and no probability).
  float spelledRunLogProb = 0.0f;
  SlipCosts slips;                    // of each slip a sentence assumes
};

// Scores words in their history, as a sentence is scored: the model's log
// probability (natural log) plus the word bonus, or the unknown-word cost
// for a word the model lacks (or outside the vocabulary). A word the model
// lacks cuts the history short.
class SentenceScorer {
 public:
  // All three must outlive the scorer.
  SentenceScorer(const LanguageModel& model, const Vocabulary& vocabulary, const ScoringSettings& settings)
      : model_(model), vocabulary_(vocabulary), settings_(settings) {}

  // The history of a sentence's first word.
  WordHistory start() const { return {WordHistory::kSentenceStart, model_.sentenceStartState()}; }
  // The score of `word` (a vocabulary index, WordHistory::kUnknown or
  // WordHistory::kSpelled, whose spelling is scored apart) after `history`,
  // with `next` the history after it (it may be `history` itself).
  float word(Vocabulary::Index word, const WordHistory& history, WordHistory& next) const;
  // The history after the words of `words`, first first, from `history`.
  WordHistory after(WordHistory history, std::span<const Vocabulary::Index> words) const;
  // ln P(end of sentence | history); 0 for a model without an end marker.
  float end(const WordHistory& history) const;

 private:
  const LanguageModel& model_;
  const Vocabulary& vocabulary_;
  const ScoringSettings& settings_;
};
