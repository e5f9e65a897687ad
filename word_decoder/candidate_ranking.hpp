#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "candidate_order.hpp"
#include "dictionary.hpp"
#include "gap_evidence.hpp"
#include "language_model.hpp"
#include "progress.hpp"
#include "sentence_scorer.hpp"
#include "sentence_search.hpp"
#include "vocabulary.hpp"

// Orders the candidates of a dialogue level most likely first. A candidate's
// score is the model's probability of it after the words accepted so far,
// times the best way to finish the rest of the signal after it, over the
// dictionary's words that the model knows (the others would cost as unknown
// words, which nearly never wins). A candidate the model lacks costs as an
// unknown word.
//
// The finish is not searched anew for every candidate, which would make a
// dialogue quadratic in the signal: one sentence search over the whole
// signal, made when the signal is first seen, leaves how each of its states
// best finishes (FinishTable). A candidate's finish is the next word, scored
// exactly after the candidate and the word before it, then the table's
// finish after that word: exact where the search kept a state ending with
// it there, whatever the word before; else the best finish of any state
// there less the beam's width (a guess, for continuations the search found
// unlikely: the width was tuned for the search, and this use of it on the
// development set, where it asks as few questions as 3 or 10 nats would).
class CandidateRanking final : public CandidateOrder {
 public:
  // Both must outlive the ranking, and `gaps` too when given: what is known
  // of the signal's gaps, which then costs each candidate and each finish
  // the gaps they imply (a candidate they rule out comes last).
  // `progress`, when given, hears how many candidates of a level are ranked.
  CandidateRanking(const LanguageModel& model, const Dictionary& words, ProgressReport progress = {},
                   const GapEvidence* gaps = nullptr);

  // `candidates`, entries whose code matches at `pos` in dictionary order,
  // reordered by score, best first; ties keep their order, and candidates
  // after which the rest of the signal cannot be decoded come last.
  // `accepted` holds the entries accepted before `pos`, first first.
  std::vector<std::uint32_t> order(std::string_view morse, std::size_t pos,
                                   const std::vector<std::uint32_t>& accepted,
                                   const std::vector<std::uint32_t>& candidates) const override;

 private:
  Vocabulary::Index indexOf(std::uint32_t entry) const { return vocabularyIndex_[entry]; }
  // The cost of the gaps `entry` implies over [begin, end) of the signal.
  float entryGapCost(std::uint32_t entry, std::size_t begin, std::size_t end) const;

  const LanguageModel& model_;
  const Dictionary& words_;
  Vocabulary vocabulary_;
  std::vector<Vocabulary::Index> vocabularyIndex_;  // by entry; WordHistory::kUnknown for a word the model lacks
  ScoringSettings scoring_;
  // The best score of the rest of `morse` from `pos`, after `history`.
  float finishAfter(std::string_view morse, std::size_t pos, const WordHistory& history,
                    const SentenceScorer& scorer) const;
  // The finish table of `morse`, made the first time it is asked for.
  const FinishTable& finishesOf(std::string_view morse) const;

  ProgressReport progress_;
  const GapEvidence* gaps_;
  mutable std::string tableSignal_;
  mutable std::optional<FinishTable> table_;
};
