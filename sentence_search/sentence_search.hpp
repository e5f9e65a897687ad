#pragma once

#include <algorithm>
#include <cstddef>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "gap_evidence.hpp"
#include "lattice.hpp"
#include "language_model.hpp"
#include "progress.hpp"
#include "slips.hpp"
#include "speller.hpp"
#include "sentence_scorer.hpp"
#include "vocabulary.hpp"
#include "word_history.hpp"

// Where a word of a sentence lies on the signal: its code ends before
// `end` (and starts where the word before ends), with the slips assumed
// there, in signal order.
struct PlacedWord {
  std::size_t end;
  std::vector<Slip> slips;
};

// A sentence: vocabulary indices, first word first, its score (natural
// log) and, word by word, where it lies on the signal. A token spelled out
// is WordHistory::kSpelled among the words, with its spelling at the same
// place in `spelled` (empty for a word of the vocabulary, and `spelled`
// itself empty when no token is spelled).
struct ScoredSentence {
  std::vector<Vocabulary::Index> words;
  double score;
  std::vector<PlacedWord> placement;
  std::vector<std::string> spelled;
  // The text of its i-th token.
  std::string_view token(std::size_t i, const Vocabulary& vocabulary) const {
    return i < spelled.size() && !spelled[i].empty() ? std::string_view(spelled[i]) : vocabulary.word(words[i]);
  }
};

// How much of the search is kept.
struct SearchSettings {
  std::size_t best = 10;  // sentences wanted
  // The beam (PositionBeam): at each position, only the states whose best
  // partial sentence is within `width` nats of the position's best-th best
  // partial sentence with as many slips, and at most stateCap() of them for
  // each count of slips. The width was set by bench/tune_sentences
  // --reference-states 1000 on the development set (the ten lines of a
  // 1,000-state beam with no width kept: 98.0% of sentences at 4 nats,
  // 100% at 5); the cap is that reference beam's size.
  float width = 5.0f;
  std::size_t statesPerPosition = 1000;
  // Many sentences are drawn from fewer states: a search for n sentences
  // keeps at most statesForSentences / n states per position (never under
  // 16). The n-th best partial sentence lies further behind the best the
  // larger n is, so the width alone would keep ever more states, while the
  // n best sentences of a long signal all differ from the best in a few
  // places, through states close to it. Set by bench/run.py's large-N
  // table: the 1,000 lines of the 357-word text are those of a 1,000-state
  // search, at a quarter of its memory.
  std::size_t statesForSentences = 50000;
  std::size_t stateCap() const {
    return std::min(statesPerPosition, std::max<std::size_t>(16, statesForSentences / std::max<std::size_t>(best, 1)));
  }
  std::size_t maxSlips = 0;  // slipped symbols or gaps a sentence may assume, in all
};

// What a search knows before the first symbol: the words already decided
// (by default, the start of a sentence), and the speller, when a stretch of
// the signal may also be one token spelled out in its best way (see
// SpellingTable), unless that spelling is a word of the vocabulary and the
// token before is no spelled token; it scores
// ScoringSettings::spelledTokenLogProb (spelledRunLogProb after a spelled
// token) plus the word bonus plus the spelling's score. The speller must outlive the search.
struct SearchStart {
  std::optional<WordHistory> history;  // of the first word; none: the start of a sentence
  const Speller* speller = nullptr;
};

// Where a search starts on a signal given whole: a position, where its words
// start from (SearchStart: the words already decided before it, by default
// the start of a sentence), and what is known of the signal's gaps (nothing
// by default).
struct SearchContext {
  std::size_t pos = 0;
  SearchStart start;                  // the words before it, and the speller
  const GapEvidence* gaps = nullptr;  // when given, for the whole signal; must outlive the search
};

// The most likely sentences whose codes, run together, are `morse` from
// `context.pos` on, best first, at most `settings.best` of them, all distinct.
// A sentence's score is the sum of its words' log probabilities given the two
// words before (the context for the first words) plus the end of sentence,
// with the word bonus for each word (see SentenceScorer), plus the log
// probability of the gaps its words need by the context's gap evidence,
// minus the cost of every slip it assumes (at most `settings.maxSlips`:
// flipped, dropped or added symbols, and gaps written where the words have
// none); a spelled token assumes no slip. Two ways to the same text (two
// alignments of the same words, or a word read as a word and spelled) are
// one sentence, scored by the best. Empty when nothing
// decodes the rest of the signal; one empty sentence, scored by the end of
// sentence alone, when nothing of it is left.
// `progress`, when given, hears how many positions are done. Throws
// std::bad_alloc when memory runs out.
std::vector<ScoredSentence> bestSentences(std::string_view morse, const Vocabulary& vocabulary,
                                          const LanguageModel& model, const ScoringSettings& scoring,
                                          const SearchSettings& settings, const SearchContext& context = {},
                                          const ProgressReport& progress = {});

// How the rest of a signal can best be finished from each position, as the
// search from one start found it: for scoring many continuations at once.
class FinishTable {
 public:
  // The best score of the rest of the signal from `pos` on (words, gaps and
  // the end of sentence), after a word `last` that ends at `pos`. It is
  // exact for the states the search kept with that last word (the best of
  // them, whatever the word before it); for a word no kept state ends with
  // there, the best of any state at `pos` less `unkeptCost` (the search
  // found such a state unlikely). Minus infinity where no kept state
  // reaches the end.
  float from(std::size_t pos, Vocabulary::Index last) const;

  // A table for a signal of `length` symbols, knowing nothing yet.
  FinishTable(std::size_t length, float unkeptCost)
      : best_(length + 1, -std::numeric_limits<float>::infinity()), unkeptCost_(unkeptCost) {}
  // A kept state ending at `pos` with word `last` finishes with `score`.
  void note(std::size_t pos, Vocabulary::Index last, float score);

 private:
  static std::uint64_t key(std::size_t pos, Vocabulary::Index last) { return (std::uint64_t{pos} << 32) | last; }
  std::vector<float> best_;  // by position
  float unkeptCost_;
  std::unordered_map<std::uint64_t, float> byWord_;
};

// The finishes of the forward search that bestSentences runs (its lattice
// walked back from the end); `settings.best` is how many ways into each
// state are kept, and the unkept cost is the beam's width. Empty
// (everything minus infinity) for an empty rest.
FinishTable bestFinishes(std::string_view morse, const Vocabulary& vocabulary, const LanguageModel& model,
                         const ScoringSettings& scoring, const SearchSettings& settings,
                         const SearchContext& context = {}, const ProgressReport& progress = {});

// The words of `sentence` separated by one blank.
std::string sentenceText(const ScoredSentence& sentence, const Vocabulary& vocabulary);
