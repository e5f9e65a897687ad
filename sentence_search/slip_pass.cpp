/*
 * Runs the forward search with slips. From each position, one walk of the code trie finds every
 * vocabulary code that fits within the slips still allowed, prices each word's gaps, and hands
 * each arc to the StateBeam, which gathers it into the bucket of the position the arc reaches.
 * Spelled tokens from the same states go into the same buckets. An ordered map of buckets hands
 * out the nearest pending position next. The pass ends at the signal's end, or when no bucket is
 * left.
 */
#include "slip_pass.hpp"

#include <algorithm>
#include <cstdint>
#include <map>
#include <span>
#include <vector>

#include "spelled_tokens.hpp"

namespace search_state {

namespace {

class SlipPass {
 public:
  SlipPass(const SearchSignal& signal, const Vocabulary& vocabulary, const Speller* speller,
           const SearchSettings& settings, const SlipCosts& slips, StateBeam& beam)
      : signal_(signal), vocabulary_(vocabulary), speller_(speller), settings_(settings), slipCosts_(slips),
        beam_(beam) {}

  // Each round takes the smallest position in ahead_, prunes its bucket into the states that go
  // on, and sends those forward; the bucket at `length` becomes the end node instead.
  NodeId run(const Kept& start, const ProgressReport& progress) {
    const std::size_t length = signal_.morse.size();
    std::vector<Kept> here{start};
    for (std::size_t pos = signal_.start;;) {
      goForward(here, pos);
      // No bucket left means no state reached any later position, so nothing decodes the rest of
      // the signal.
      if (ahead_.empty()) return Lattice::kNone;
      auto next = ahead_.begin();
      pos = next->first;
      if (progress) progress(pos - signal_.start, length - signal_.start);
      if (pos == length) return beam_.endNode(next->second, pos);
      here = beam_.survivors(next->second, pos);
      // The bucket was emptied by survivors; erasing it after reading `next` keeps the iterator
      // valid until then.
      ahead_.erase(next);
    }
  }

 private:
  // Sends the states `here` at `pos` along every word and spelled token
  // from there.
  void goForward(const std::vector<Kept>& here, std::size_t pos) {
    // The walk uses the allowance of the state with the fewest slips, so it finds every code any
    // state here could still afford. The check at the inner loop then drops the rest: with
    // maxSlips 2 and states at 0 and 1 slips, a two-slip code extends only the 0-slip state.
    std::uint32_t fewestSlips = UINT32_MAX;
    for (const Kept& state : here) fewestSlips = std::min(fewestSlips, state.key.slips);
    const std::size_t slipsLeft = settings_.maxSlips - fewestSlips;
    findNearCodes(vocabulary_.codes(), signal_.morse, pos, slipsLeft, slipCosts_, pos == signal_.start, near_,
                  nearSlips_);
    for (const NearCode& code : near_) {
      const std::span<const Slip> symbolSlips(nearSlips_.data() + code.slipsAt, code.slipCount);
      const Vocabulary::Match match = vocabulary_.wordsAt(code.node);
      Bucket& target = bucketAt(code.end);
      for (const Index* word = match.begin; word != match.end; ++word) {
        // Refilled for each word, since each word's letter starts can need different gap slips,
        // which gapCostWithSlips appends after the symbol slips.
        arcSlips_.assign(symbolSlips.begin(), symbolSlips.end());
        const float gapCost =
            gapCostWithSlips(pos, code.end, *word, symbolSlips, slipsLeft - code.slipCount, arcSlips_);
        if (gapCost == GapEvidence::kImpossible) continue;
        Reach reach{-(code.cost + gapCost), arcSlips_};
        for (const Kept& state : here)
          if (state.key.slips + reach.slips.size() <= settings_.maxSlips) beam_.extend(state, *word, reach, target);
      }
      // Removes a bucket made here that no state entered, so run never takes up a position nothing
      // reached.
      if (target.states.empty()) ahead_.erase(code.end);
    }
    if (speller_ == nullptr) return;
    spelled_.prepare(*speller_, signal_, pos, here, beam_, settings_.best);
    if (!spelled_.ready()) return;
    for (std::size_t end = pos + 1; end <= spelled_.lastEnd(); ++end) {
      Bucket& target = bucketAt(end);
      extendBySpelled(spelled_, here, end, vocabulary_, beam_, target);
      if (target.states.empty()) ahead_.erase(end);
    }
  }

  // Makes a bucket from the settings only the first time a position is reached.
  Bucket& bucketAt(std::size_t pos) { return ahead_.try_emplace(pos, settings_).first->second; }

  // The cost of the gaps `word` needs on [begin, end) with `symbolSlips`;
  // the gap slips it assumes (at most `gapSlipsAllowed`) go to `gapSlips`.
  float gapCostWithSlips(std::size_t begin, std::size_t end, Index word, std::span<const Slip> symbolSlips,
                         std::size_t gapSlipsAllowed, std::vector<Slip>& gapSlips) const {
    const GapEvidence* gaps = signal_.knownGaps();
    // Without gap evidence, gaps cost nothing.
    if (gaps == nullptr) return 0.0f;
    const auto letterStarts = vocabulary_.letterStarts(word);
    // With no symbol slips, the word's own gaps are tried first; gap slips are sought only when
    // those gaps are impossible and some slips remain.
    if (symbolSlips.empty()) {
      const float cost = gaps->wordCost(begin, end, letterStarts);
      if (cost != GapEvidence::kImpossible || gapSlipsAllowed == 0) return cost;
    }
    return gaps->slippedWordCost(begin, end, vocabulary_.codeLength(word), letterStarts, symbolSlips,
                                 slipCosts_.gap, gapSlipsAllowed, gapSlips);
  }

  const SearchSignal& signal_;
  const Vocabulary& vocabulary_;
  const Speller* speller_;
  const SearchSettings& settings_;
  const SlipCosts& slipCosts_;
  StateBeam& beam_;
  std::map<std::size_t, Bucket> ahead_;  // the states reaching each later position
  std::vector<NearCode> near_;
  std::vector<Slip> nearSlips_;
  std::vector<Slip> arcSlips_;
  SpelledStart spelled_;
};

}  // namespace

NodeId slipPass(const SearchSignal& signal, const Vocabulary& vocabulary, const Speller* speller,
                const SearchSettings& settings, const SlipCosts& slips, const Kept& start, StateBeam& beam,
                const ProgressReport& progress) {
  return SlipPass(signal, vocabulary, speller, settings, slips, beam).run(start, progress);
}

}  // namespace search_state
