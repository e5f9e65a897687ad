#include "sentence_search.hpp"

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <unordered_map>
#include <vector>

// The search runs along the signal, one position at a time. A trigram model
// scores a word by the two words before it only, so every partial sentence
// that ends at the same position with the same last two words is extended in
// exactly the same ways with exactly the same scores: such partial sentences
// share one state (exact dynamic programming). For the n best sentences a
// state keeps its n best partial sentences; a sentence among the n best
// overall is among the n best of every state it passes through, so nothing
// the exact search would return is lost by that.
//
// The states themselves cannot all be kept: there are up to vocabulary-squared
// of them per position. That is where the beam comes in. At each position only
// the `statesPerPosition` best states survive. All partial sentences at one
// position explain the same stretch of the signal, so their scores compare
// // fairly. While no position holds more states than that, the search is exact.
//
// Each position gathers the states that reach it: for every word whose code
// ends there, the kept states of the position where the code starts. The
// vocabulary's scanner finds those words in one pass over the signal, so time
// is linear in the signal and the matches, and memory in the signal, for a
// fixed beam, however long the longest code: each position keeps at most
// statesPerPosition * best partial sentences, and kept states are held only
// as far back as the longest code reaches.

namespace {

using Index = Vocabulary::Index;

// A partial sentence's last word and the node of the words before it.
struct Node {
  Index word;
  std::uint32_t parent;
};
constexpr std::uint32_t kNoParent = UINT32_MAX;

struct Partial {
  float score;
  std::uint32_t parent;  // node of the words before the state's last word
};

// Partial sentences ending at one position with the same history, best first.
struct State {
  WordHistory history;
  std::vector<Partial> partials;
  float best() const { return partials.front().score; }
};

struct Bucket {
  std::unordered_map<WordHistory, std::uint32_t> stateOf;  // history -> index in states
  std::vector<State> states;
  void clear() {
    stateOf.clear();
    states.clear();
  }
};

class SentenceSearch {
 public:
  SentenceSearch(std::string_view morse, const Vocabulary& vocabulary, const LanguageModel& model,
                 const ScoringSettings& scoring, const SearchSettings& settings)
      : morse_(morse), vocabulary_(vocabulary), settings_(settings), scorer_(model, vocabulary, scoring) {}

  std::vector<ScoredSentence> run(const SearchContext& context, const ProgressReport& progress) {
    if (settings_.best == 0 || context.pos > morse_.size()) return {};
    const State start{context.history, {{0.0f, kNoParent}}};
    if (context.pos == morse_.size()) return {ScoredSentence{{}, scorer_.end(start.history)}};
    kept_.resize(std::min(vocabulary_.longestCode(), morse_.size() - context.pos) + 1);
    keptAt(context.pos) = {start};
    Vocabulary::Scanner scanner(vocabulary_);
    std::size_t released = context.pos;  // positions before this hold no states
    const GapEvidence* gaps = context.gaps == nullptr || context.gaps->unknown() ? nullptr : context.gaps;
    std::vector<Vocabulary::Match> matches;
    std::vector<float> gapCosts;  // of each word of a match
    for (std::size_t end = context.pos + 1; end <= morse_.size(); ++end) {
      if (progress) progress(end - context.pos, morse_.size() - context.pos);
      scanner.advance(morse_[end - 1]);
      matches.clear();
      scanner.matchesHere(matches);
      bucket_.clear();
      for (const Vocabulary::Match& match : matches) {
        const std::size_t begin = end - match.length;
        if (keptAt(begin).empty()) continue;
        gapCosts.clear();
        for (const Index* word = match.begin; word != match.end; ++word)
          gapCosts.push_back(gaps == nullptr ? 0.0f : gaps->wordCost(begin, end, vocabulary_.letterStarts(*word)));
        for (const State& state : keptAt(begin))
          for (const Index* word = match.begin; word != match.end; ++word)
            if (const float gapCost = gapCosts[static_cast<std::size_t>(word - match.begin)];
                gapCost != GapEvidence::kImpossible)
              extend(state, *word, -gapCost, bucket_);
      }
      if (end < morse_.size()) keptAt(end) = survivors(bucket_);
      // No code that ends later can start before the longest code prefix
      // just read, so the states kept there are no longer needed.
      // (Slots of positions a whole ring back now hold newer positions.)
      released = std::max(released, end + 1 - std::min(end + 1, kept_.size()));
      for (; released < end - scanner.reach(); ++released) std::vector<State>().swap(keptAt(released));
    }
    return finish(bucket_);
  }

 private:
  std::vector<State>& keptAt(std::size_t pos) { return kept_[pos % kept_.size()]; }

  // The bucket's states that the beam keeps, each with a node for every
  // partial sentence it keeps.
  std::vector<State> survivors(Bucket& bucket) {
    std::vector<State> kept = std::move(bucket.states);
    bucket.states.clear();
    if (kept.size() > settings_.statesPerPosition) {
      std::nth_element(kept.begin(), kept.begin() + static_cast<std::ptrdiff_t>(settings_.statesPerPosition),
                       kept.end(), [](const State& a, const State& b) { return a.best() > b.best(); });
      kept.resize(settings_.statesPerPosition);
      if (kept.capacity() > 2 * kept.size()) kept.shrink_to_fit();  // held for as long as the longest code
    }
    for (State& state : kept)
      for (Partial& partial : state.partials) partial.parent = newNode(state.history.last, partial.parent);
    return kept;
  }

  std::uint32_t newNode(Index word, std::uint32_t parent) {
    if (nodes_.size() >= kNoParent) throw std::length_error("more partial sentences than the search can number");
    nodes_.push_back({word, parent});
    return static_cast<std::uint32_t>(nodes_.size() - 1);
  }

  // Adds `word`, with `evidence` (the log probability of the gaps it
  // implies), after every partial sentence of `state` to the state it leads to.
  void extend(const State& state, Index word, float evidence, Bucket& target) {
    const float step = scorer_.word(word, state.history) + evidence;
    const WordHistory next = state.history.then(word);
    const auto [slot, fresh] = target.stateOf.try_emplace(next, static_cast<std::uint32_t>(target.states.size()));
    if (fresh) {
      target.states.push_back({next, {}});
      target.states.back().partials.reserve(std::min(settings_.best, state.partials.size()));
    }
    std::vector<Partial>& partials = target.states[slot->second].partials;
    for (const Partial& partial : state.partials) {
      const float score = partial.score + step;
      if (partials.size() == settings_.best && score <= partials.back().score) break;
      // The state's partial sentences reach it in its last node, so the
      // one before is what identifies them: `partial.parent` here becomes
      // the parent node of `word` once the target position is reached.
      const Partial added{score, partial.parent};
      partials.insert(std::upper_bound(partials.begin(), partials.end(), added,
                                       [](const Partial& a, const Partial& b) { return a.score > b.score; }),
                      added);
      if (partials.size() > settings_.best) partials.pop_back();
    }
  }

  std::vector<ScoredSentence> finish(const Bucket& end) {
    std::vector<ScoredSentence> sentences;
    for (const State& state : end.states) {
      const float closing = scorer_.end(state.history);
      for (const Partial& partial : state.partials)
        sentences.push_back({wordsUpTo(newNode(state.history.last, partial.parent)), partial.score + closing});
    }
    std::stable_sort(sentences.begin(), sentences.end(),
                     [](const ScoredSentence& a, const ScoredSentence& b) { return a.score > b.score; });
    if (sentences.size() > settings_.best) sentences.resize(settings_.best);
    return sentences;
  }

  std::vector<Index> wordsUpTo(std::uint32_t node) const {
    std::vector<Index> words;
    for (; node != kNoParent; node = nodes_[node].parent) words.push_back(nodes_[node].word);
    std::reverse(words.begin(), words.end());
    return words;
  }

  std::string_view morse_;
  const Vocabulary& vocabulary_;
  const SearchSettings& settings_;
  const SentenceScorer scorer_;
  std::vector<std::vector<State>> kept_;  // the beam's states at each position still within reach, in a ring
  Bucket bucket_;                         // the states reaching the position being gathered
  std::vector<Node> nodes_;
};

}  // namespace

std::vector<ScoredSentence> bestSentences(std::string_view morse, const Vocabulary& vocabulary,
                                          const LanguageModel& model, const ScoringSettings& scoring,
                                          const SearchSettings& settings, const SearchContext& context,
                                          const ProgressReport& progress) {
  return SentenceSearch(morse, vocabulary, model, scoring, settings).run(context, progress);
}

std::string sentenceText(const ScoredSentence& sentence, const Vocabulary& vocabulary) {
  std::string text;
  for (Vocabulary::Index word : sentence.words) {
    if (!text.empty()) text.push_back(' ');
    text.append(vocabulary.word(word));
  }
  return text;
}
