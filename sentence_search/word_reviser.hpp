#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "gap_evidence.hpp"
#include "sentence_scorer.hpp"
#include "sentence_search.hpp"
#include "speller.hpp"
#include "vocabulary.hpp"

// A word of the best reading of the symbols not yet committed, and the
// symbol after its last.
struct RevisedWord {
  std::string text;
  std::size_t end;
  Vocabulary::Index index;  // WordHistory::kSpelled for a token spelled out
};

// The language model's choice of words for a stream, revised as symbols
// come and committed a word at a time: each reading searches the symbols
// after the committed words with those words as its history, so a word
// changes only while it is uncommitted, and a committed word is the
// history of every later search, as the whole search would have it.
class WordReviser {
 public:
  // All must outlive the reviser; the speller may be null.
  WordReviser(const Vocabulary& vocabulary, const LanguageModel& model, const ScoringSettings& scoring,
              const Speller* speller);

  // The best words for `morse`, the symbols after the committed words,
  // with the evidence of their gaps and the search's scoring and settings
  // (its slips; the best one sentence is searched for); empty when no
  // words spell them.
  std::vector<RevisedWord> best(std::string_view morse, const GapEvidence& gaps, const ScoringSettings& scoring,
                                SearchSettings settings) const;
  // The first `count` of `words` (from best()) are committed: the next
  // search starts after them, with them as its history.
  void commit(const std::vector<RevisedWord>& words, std::size_t count);
  // After symbols that no words spell were given up: the next search
  // starts as a new sentence.
  void restart();

 private:
  const Vocabulary& vocabulary_;
  const LanguageModel& model_;
  const Speller* speller_;
  SentenceScorer scorer_;
  WordHistory history_;
};
