#include "exact_pass.hpp"

#include <algorithm>
#include <map>
#include <optional>
#include <vector>

#include "spelled_tokens.hpp"

namespace search_state {

namespace {

class ExactPass {
 public:
  ExactPass(const SearchSignal& signal, const Vocabulary& vocabulary, const Speller* speller,
            const SearchSettings& settings, StateBeam& beam)
      : signal_(signal), vocabulary_(vocabulary), speller_(speller), settings_(settings), beam_(beam),
        spelledReach_(speller == nullptr ? 0 : speller->settings().longestSymbols),
        kept_(std::max(vocabulary.longestCode(), spelledReach_) + 1), spelled_(speller == nullptr ? 0 : kept_.size()),
        scanner_(vocabulary), bucket_(settings), released_(signal.start) {}

  NodeId run(const Kept& start, const ProgressReport& progress) {
    const std::size_t first = signal_.start, length = signal_.morse.size();
    keptAt(first) = {start};
    prepareSpelling(first);
    for (std::size_t end = first + 1;; ++end) {
      if (progress) progress(end - first, length - first);
      const bool last = end == length;
      gather(end);
      if (last) return beam_.endNode(bucket_, end);
      keptAt(end) = beam_.survivors(bucket_, end);
      prepareSpelling(end);
      release(end);
    }
  }

 private:
  std::vector<Kept>& keptAt(std::size_t pos) { return kept_[pos % kept_.size()]; }
  SpelledStart& spelledAt(std::size_t pos) { return spelled_[pos % spelled_.size()]; }

  // The states that reach `end` by the words and spelled tokens ending there.
  void gather(std::size_t end) {
    const GapEvidence* gaps = signal_.knownGaps();
    scanner_.advance(signal_.morse[end - 1]);
    matches_.clear();
    scanner_.matchesHere(matches_);
    for (const Vocabulary::Match& match : matches_) {
      const std::size_t begin = end - match.length;
      if (keptAt(begin).empty()) continue;
      gapCosts_.clear();
      for (const Index* word = match.begin; word != match.end; ++word)
        gapCosts_.push_back(gaps == nullptr ? 0.0f : gaps->wordCost(begin, end, vocabulary_.letterStarts(*word)));
      for (const Kept& state : keptAt(begin))
        for (const Index* word = match.begin; word != match.end; ++word) {
          const float gapCost = gapCosts_[static_cast<std::size_t>(word - match.begin)];
          if (gapCost == GapEvidence::kImpossible) continue;
          Reach exact{-gapCost, {}};
          beam_.extend(state, *word, exact, bucket_);
        }
    }
    addSpelledTokensEndingAt(end);
  }

  // No code that ends later can start before the longest code prefix just
  // read, nor a spelled token further back than its longest, so the states
  // kept before are no longer needed. (Slots of positions a whole ring back
  // now hold newer positions.)
  void release(std::size_t end) {
    released_ = std::max(released_, end + 1 - std::min(end + 1, kept_.size()));
    const std::size_t reach = std::max(scanner_.reach(), spelledReach_ > 0 ? spelledReach_ - 1 : 0);
    for (; released_ + reach < end; ++released_) std::vector<Kept>().swap(keptAt(released_));
  }

  // Spells the stretches from `pos` when states are kept there, and holds
  // the tokens that end past the ring's reach with the states they go on
  // from, until the pass gets to their ends.
  void prepareSpelling(std::size_t pos) {
    if (speller_ == nullptr) return;
    SpelledStart& from = spelledAt(pos);
    const std::vector<Kept>& states = keptAt(pos);
    from.prepare(*speller_, signal_, pos, states, beam_, settings_.best);
    if (!from.ready()) return;
    for (std::size_t end = pos + spelledReach_ + 1; end <= from.lastEnd(); ++end) {
      std::optional<SpelledReach> reach = from.reachTo(end, vocabulary_);
      if (!reach) continue;
      std::vector<HeldToken>& held = tokensPastReach_[end];
      for (const std::uint32_t i : from.goOnFrom(reach->spellsAWord)) held.push_back({states[i], reach->reach});
    }
  }

  void addSpelledTokensEndingAt(std::size_t end) {
    if (speller_ == nullptr) return;
    for (std::size_t begin = std::max(signal_.start, end - std::min(end, spelledReach_)); begin < end; ++begin) {
      const SpelledStart& from = spelledAt(begin);
      if (from.ready()) extendBySpelled(from, keptAt(begin), end, vocabulary_, beam_, bucket_);
    }
    const auto held = tokensPastReach_.find(end);
    if (held == tokensPastReach_.end()) return;
    for (HeldToken& token : held->second) beam_.extend(token.from, WordHistory::kSpelled, token.reach, bucket_);
    tokensPastReach_.erase(held);
  }

  const SearchSignal& signal_;
  const Vocabulary& vocabulary_;
  const Speller* speller_;
  const SearchSettings& settings_;
  StateBeam& beam_;
  const std::size_t spelledReach_;          // the longest spelled token (0: none)
  std::vector<std::vector<Kept>> kept_;     // the beam's states by position, in a ring
  std::vector<SpelledStart> spelled_;       // by position, in a ring as kept_
  Vocabulary::Scanner scanner_;
  Bucket bucket_;
  std::size_t released_;  // positions before this hold no states
  std::vector<Vocabulary::Match> matches_;
  std::vector<float> gapCosts_;  // of each word of a match
  struct HeldToken {
    Kept from;
    Reach reach;
  };
  std::map<std::size_t, std::vector<HeldToken>> tokensPastReach_;  // by end
};

}  // namespace

NodeId exactPass(const SearchSignal& signal, const Vocabulary& vocabulary, const Speller* speller,
                 const SearchSettings& settings, const Kept& start, StateBeam& beam, const ProgressReport& progress) {
  return ExactPass(signal, vocabulary, speller, settings, beam).run(start, progress);
}

}  // namespace search_state
