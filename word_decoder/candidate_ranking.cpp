/*
 * Scores each candidate of a dialogue level as the model's score of it after the accepted words,
 * plus the best finish of the rest of the signal, less any gap cost, and sorts by that score. The
 * constructor maps every dictionary entry to its index in a vocabulary of the model-known words.
 * order scores candidates through finishAfter, which tries each next word exactly and then reads
 * the finish table. finishesOf builds that table lazily and rebuilds it only for a different
 * signal, so all levels of one dialogue share one search.
 */
#include "candidate_ranking.hpp"

#include <algorithm>
#include <limits>
#include <unordered_map>

#include "alphabet.hpp"
#include "sentence_search.hpp"

namespace {

// The dictionary's words that the model knows.
std::vector<std::string_view> knownWordsOf(const Dictionary& words, const LanguageModel& model) {
  std::vector<std::string_view> known;
  for (std::size_t i = 0; i < words.size(); ++i)
    if (model.id(words.word(i)) != LanguageModel::kNoWord) known.push_back(words.word(i));
  return known;
}

}  // namespace

CandidateRanking::CandidateRanking(const LanguageModel& model, const Dictionary& words, ProgressReport progress,
                                   const GapEvidence* gaps)
    : model_(model),
      words_(words),
      vocabulary_(model, knownWordsOf(words, model)),
      progress_(std::move(progress)),
      gaps_(gaps) {
  std::unordered_map<std::string_view, Vocabulary::Index> indexOfWord;
  // emplace keeps the first index when a word occurs twice, so duplicate dictionary entries map to
  // one vocabulary index.
  for (Vocabulary::Index i = 0; i < vocabulary_.size(); ++i) indexOfWord.emplace(vocabulary_.word(i), i);
  // Entries whose word is not in the vocabulary keep kUnknown and are scored as unknown words.
  vocabularyIndex_.resize(words.size(), WordHistory::kUnknown);
  for (std::size_t i = 0; i < words.size(); ++i) {
    const auto found = indexOfWord.find(words.word(i));
    if (found != indexOfWord.end()) vocabularyIndex_[i] = found->second;
  }
}

// Called only when gaps_ is set; a word that does not spell its code is checked only against word
// gaps.
float CandidateRanking::entryGapCost(std::uint32_t entry, std::size_t begin, std::size_t end) const {
  std::vector<std::uint32_t> letterStarts;
  return letterStartsOf(words_.word(entry), words_.code(entry), letterStarts)
             ? gaps_->wordCost(begin, end, letterStarts)
             : gaps_->unspelledWordCost(begin, end);
}

const FinishTable& CandidateRanking::finishesOf(std::string_view morse) const {
  // Compares signal contents with the saved copy; reset frees the old table before the new search
  // builds another.
  if (!table_ || tableSignal_ != morse) {
    table_.reset();
    table_ = bestFinishes(morse, vocabulary_, model_, scoring_, SearchSettings{}, {0, {}, gaps_},
                          progress_);
    tableSignal_ = morse;
  }
  return *table_;
}

float CandidateRanking::finishAfter(std::string_view morse, std::size_t pos, const WordHistory& history,
                                    const SentenceScorer& scorer) const {
  // At the end of the signal only the sentence end is left to score.
  if (pos == morse.size()) return scorer.end(history);
  const FinishTable& table = finishesOf(morse);
  float best = -std::numeric_limits<float>::infinity();
  vocabulary_.codes().forEachPrefix(morse, pos, [&](std::size_t length, CodeTrie::Node node) {
    const Vocabulary::Match match = vocabulary_.wordsAt(node);
    const std::size_t end = pos + length;
    for (const Vocabulary::Index* word = match.begin; word != match.end; ++word) {
      const float gapCost = gaps_ == nullptr ? 0.0f : gaps_->wordCost(pos, end, vocabulary_.letterStarts(*word));
      if (gapCost == GapEvidence::kImpossible) continue;
      WordHistory next;
      const float step = scorer.word(*word, history, next);
      // A word that reaches the end takes the end score, not a table lookup.
      const float rest = end == morse.size() ? scorer.end(next) : table.from(end, *word);
      // Minus infinity from the table means no decoding continues after that word there.
      if (rest == -std::numeric_limits<float>::infinity()) continue;
      best = std::max(best, step - gapCost + rest);
    }
  });
  // Stays minus infinity when no word fits at pos or none leads to a complete decoding.
  return best;
}

std::vector<std::uint32_t> CandidateRanking::order(std::string_view morse, std::size_t pos,
                                                   const std::vector<std::uint32_t>& accepted,
                                                   const std::vector<std::uint32_t>& candidates) const {
  const SentenceScorer scorer(model_, vocabulary_, scoring_);
  std::vector<Vocabulary::Index> before;
  for (const std::uint32_t entry : accepted) before.push_back(indexOf(entry));
  // The history is built from the sentence start by feeding the accepted entries in order.
  const WordHistory history = scorer.after(scorer.start(), before);

  constexpr double kUndecodable = -std::numeric_limits<double>::infinity();
  // Candidates ruled out by gaps or with no finish keep minus infinity and so sort last.
  std::vector<double> score(candidates.size(), kUndecodable);
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    if (progress_) progress_(i, candidates.size());
    const Vocabulary::Index word = indexOf(candidates[i]);
    const std::size_t after = pos + words_.code(candidates[i]).size();
    const float gapCost = gaps_ == nullptr ? 0.0f : entryGapCost(candidates[i], pos, after);
    if (gapCost == GapEvidence::kImpossible) continue;
    WordHistory next;
    const float step = scorer.word(word, history, next);
    const float rest = finishAfter(morse, after, next, scorer);
    if (rest != -std::numeric_limits<float>::infinity()) score[i] = step - gapCost + rest;
  }

  // A final report with the total marks the level as fully ranked.
  if (progress_) progress_(candidates.size(), candidates.size());
  std::vector<std::uint32_t> place(candidates.size());
  for (std::uint32_t i = 0; i < place.size(); ++i) place[i] = i;
  // Indices are sorted, not entries; stable_sort keeps dictionary order among equal scores. Scores
  // [-2, -inf, -1] give places [2, 0, 1].
  std::stable_sort(place.begin(), place.end(), [&](std::uint32_t a, std::uint32_t b) { return score[a] > score[b]; });
  std::vector<std::uint32_t> ordered(candidates.size());
  for (std::size_t i = 0; i < place.size(); ++i) ordered[i] = candidates[place[i]];
  return ordered;
}
