#pragma once

#include <cstdint>
#include <limits>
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
// times the best way to finish the rest of the signal after it: the sentence
// search from there, with the candidate and the word before it as context,
// over the dictionary's words that the model knows (the others would cost as
// unknown words, which nearly never wins, and would make every search many
// times slower). A candidate the model lacks costs as an unknown word.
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
  // The best finish is all a candidate's score needs, and a narrow beam finds it.
  static constexpr SearchSettings kCompletion{
      .best = 1, .width = std::numeric_limits<float>::infinity(), .statesPerPosition = 4};
  ProgressReport progress_;
  const GapEvidence* gaps_;
};
