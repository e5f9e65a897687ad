#include "sentence_search.hpp"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>
#include <stdexcept>
#include <map>
#include <span>
#include <unordered_map>
#include <unordered_set>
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
// of them per position. That is where the beam comes in. All partial
// sentences at one position explain the same stretch of the signal, so
// their scores compare fairly. A state whose best partial sentence is more
// than `width` nats behind the position's n-th best partial sentence is
// dropped: the n sentences wanted pass through partial sentences at least
// that good, so a state far behind them could only win back the gap in the
// rest of the signal, which a model rarely gives by that much. A count
// measures nothing of the sort: a fixed number of states drops good
// sentences where many histories crowd in, and keeps hopeless ones where
// few do. stateCap() only caps the states a position keeps.
//
// Each position gathers the states that reach it: for every word whose code
// ends there, the kept states of the position where the code starts. The
// vocabulary's scanner finds those words in one pass over the signal, so time
// is linear in the signal and the matches, and memory in the signal, for a
// fixed beam, however long the longest code: each position keeps at most
// stateCap() * best partial sentences, and kept states are held only
// as far back as the longest code reaches.
//
// With slips allowed, a state is also told apart by how many slips its
// partial sentences assumed, and the beam keeps its share of states for
// each count: a sentence that repairs a slip pays for it at once, and would
// otherwise lose its place to unrepaired ones that fail only later. The
// words that fit at a position, slips and all, come from one walk of the
// code trie from there (findNearCodes), so such a search runs forward:
// each position's states go to the positions their words reach. It meets
// far more words at each position, and so far more states, than the beam
// will keep: a partial sentence that falls `slipWidth` behind the best one
// reaching its position with as many slips is not kept at all. The same
// words may be laid on the signal in more than one way (a dropped dot at
// the end of one word or the start of the next): partial sentences carry a
// fingerprint of their words, and a state keeps only the best of each.

namespace {

using Index = Vocabulary::Index;

// A partial sentence's last word and the node of the words before it.
struct Node {
  Index word;
  std::uint32_t parent;
};

// In a search with slips, where a node's word ends and the slips assumed
// in it (without slips, the codes' lengths tell where each word ends).
struct NodePlacement {
  std::uint32_t end;
  std::uint32_t slipsAt;  // in the search's list of slips
  std::uint32_t slipCount;
};
constexpr std::uint32_t kNoParent = UINT32_MAX;

struct Partial {
  float score;
  std::uint32_t parent;     // node of the words before the state's last word
  std::uint64_t words;      // fingerprint of all its words
  std::uint32_t slipsAt;    // the slips of its last word, in the search's list of slips
  std::uint32_t slipCount;
};

std::uint64_t fingerprintAfter(std::uint64_t words, Index word) {
  std::uint64_t mixed = (words ^ (word + 0x9e3779b97f4a7c15ULL)) * 0xbf58476d1ce4e5b9ULL;
  return mixed ^ (mixed >> 31);
}

// What sets a state apart: the words the model looks back on, and how many
// slips were assumed on the way.
struct StateKey {
  WordHistory history;
  std::uint32_t slips;
  friend bool operator==(const StateKey&, const StateKey&) = default;
};

struct StateKeyHash {
  std::size_t operator()(const StateKey& key) const noexcept {
    return std::hash<WordHistory>()(key.history) * 31 + key.slips;
  }
};

// Partial sentences ending at one position with the same key, best first.
struct State {
  StateKey key;
  std::vector<Partial> partials;
  float best() const { return partials.front().score; }
};

struct Bucket {
  std::unordered_map<StateKey, std::uint32_t, StateKeyHash> stateOf;  // key -> index in states
  std::vector<State> states;
  std::vector<float> bestBySlips;  // the best score so far of each slip count (searches with slips)
  std::vector<float> topScores;    // the n best partial scores so far, a min-heap (searches without slips)
  void clear() {
    stateOf.clear();
    states.clear();
    bestBySlips.clear();
    topScores.clear();
  }
  // The n-th best partial score so far, or minus infinity before n came.
  // The n-th best at the end can only be higher.
  float nthBestSoFar(std::size_t n) const {
    return topScores.size() < n ? -std::numeric_limits<float>::infinity() : topScores.front();
  }
  void noteScore(float score, std::size_t n) {
    if (topScores.size() < n) {
      topScores.push_back(score);
      std::push_heap(topScores.begin(), topScores.end(), std::greater<>());
    } else if (score > topScores.front()) {
      std::pop_heap(topScores.begin(), topScores.end(), std::greater<>());
      topScores.back() = score;
      std::push_heap(topScores.begin(), topScores.end(), std::greater<>());
    }
  }
  // False when `score` is too far behind the best with as many slips to be kept.
  bool admits(std::uint32_t slips, float score, float width) {
    if (bestBySlips.size() <= slips) bestBySlips.resize(slips + 1, -std::numeric_limits<float>::infinity());
    if (score < bestBySlips[slips] - width) return false;
    bestBySlips[slips] = std::max(bestBySlips[slips], score);
    return true;
  }
};


// How a word reaches a state: the log probability of the gaps it needs
// and the slips it assumes, kept in the search's list of slips from
// `slipsAt` once a partial sentence takes the arc.
struct Arc {
  float evidence;
  std::span<const Slip> slips;
  std::uint32_t slipsAt = UINT32_MAX;
};

class SentenceSearch {
 public:
  SentenceSearch(std::string_view morse, const Vocabulary& vocabulary, const LanguageModel& model,
                 const ScoringSettings& scoring, const SearchSettings& settings)
      : morse_(morse), vocabulary_(vocabulary), settings_(settings),
        scorer_(model, vocabulary, scoring), slipCosts_(scoring.slips.forLength(morse.size())) {}

  std::vector<ScoredSentence> run(const SearchContext& context, const ProgressReport& progress) {
    if (settings_.best == 0 || context.pos > morse_.size()) return {};
    start_ = context.pos;
    const State start{{context.history, 0}, {{0.0f, kNoParent, 0, 0, 0}}};
    if (context.pos == morse_.size()) return {ScoredSentence{{}, scorer_.end(start.key.history), {}}};
    gaps_ = context.gaps == nullptr || context.gaps->unknown() ? nullptr : context.gaps;
    return settings_.maxSlips == 0 ? runExact(start, progress) : runWithSlips(start, progress);
  }

 private:
  // Each position gathers the states that reach it from the words ending there.
  std::vector<ScoredSentence> runExact(const State& start, const ProgressReport& progress) {
    kept_.resize(std::min(vocabulary_.longestCode(), morse_.size() - start_) + 1);
    keptAt(start_) = {start};
    Vocabulary::Scanner scanner(vocabulary_);
    std::size_t released = start_;  // positions before this hold no states
    std::vector<Vocabulary::Match> matches;
    std::vector<float> gapCosts;  // of each word of a match
    Bucket bucket;
    for (std::size_t end = start_ + 1; end <= morse_.size(); ++end) {
      if (progress) progress(end - start_, morse_.size() - start_);
      scanner.advance(morse_[end - 1]);
      matches.clear();
      scanner.matchesHere(matches);
      bucket.clear();
      for (const Vocabulary::Match& match : matches) {
        const std::size_t begin = end - match.length;
        if (keptAt(begin).empty()) continue;
        gapCosts.clear();
        for (const Index* word = match.begin; word != match.end; ++word)
          gapCosts.push_back(gaps_ == nullptr ? 0.0f : gaps_->wordCost(begin, end, vocabulary_.letterStarts(*word)));
        for (const State& state : keptAt(begin))
          for (const Index* word = match.begin; word != match.end; ++word) {
            const float gapCost = gapCosts[static_cast<std::size_t>(word - match.begin)];
            if (gapCost == GapEvidence::kImpossible) continue;
            Arc exact{-gapCost, {}};
            extend(state, *word, exact, bucket);
          }
      }
      if (end < morse_.size()) keptAt(end) = survivors(bucket, end);
      // No code that ends later can start before the longest code prefix
      // just read, so the states kept there are no longer needed.
      // (Slots of positions a whole ring back now hold newer positions.)
      released = std::max(released, end + 1 - std::min(end + 1, kept_.size()));
      for (; released < end - scanner.reach(); ++released) std::vector<State>().swap(keptAt(released));
    }
    return finish(bucket);
  }

  // Each position's states go forward along every word that fits there,
  // slips and all.
  std::vector<ScoredSentence> runWithSlips(const State& start, const ProgressReport& progress) {
    std::map<std::size_t, Bucket> ahead;  // the states reaching each later position
    std::vector<State> here{start};
    for (std::size_t pos = start_;;) {
      goForward(here, pos, ahead);
      if (ahead.empty()) return {};
      auto next = ahead.begin();
      pos = next->first;
      if (progress) progress(pos - start_, morse_.size() - start_);
      if (pos == morse_.size()) return finish(next->second);
      here = survivors(next->second, pos);
      ahead.erase(next);
    }
  }

  void goForward(const std::vector<State>& here, std::size_t pos, std::map<std::size_t, Bucket>& ahead) {
    std::uint32_t fewestSlips = UINT32_MAX;
    for (const State& state : here) fewestSlips = std::min(fewestSlips, state.key.slips);
    const std::size_t slipsLeft = settings_.maxSlips - fewestSlips;
    findNearCodes(vocabulary_.codes(), morse_, pos, slipsLeft, slipCosts_, pos == start_, near_, nearSlips_);
    for (const NearCode& code : near_) {
      const std::span<const Slip> symbolSlips(nearSlips_.data() + code.slipsAt, code.slipCount);
      const Vocabulary::Match match = vocabulary_.wordsAt(code.node);
      Bucket& target = ahead[code.end];
      for (const Index* word = match.begin; word != match.end; ++word) {
        arcSlips_.assign(symbolSlips.begin(), symbolSlips.end());
        const float gapCost =
            gapCostWithSlips(pos, code.end, *word, symbolSlips, slipsLeft - code.slipCount, arcSlips_);
        if (gapCost == GapEvidence::kImpossible) continue;
        Arc arc{-(code.cost + gapCost), arcSlips_};
        for (const State& state : here)
          if (state.key.slips + arc.slips.size() <= settings_.maxSlips) extend(state, *word, arc, target);
      }
      if (target.states.empty()) ahead.erase(code.end);
    }
  }

  // The cost of the gaps `word` needs on [begin, end) with `symbolSlips`;
  // the gap slips it assumes (at most `gapSlipsAllowed`) go to `gapSlips`.
  float gapCostWithSlips(std::size_t begin, std::size_t end, Index word, std::span<const Slip> symbolSlips,
                         std::size_t gapSlipsAllowed, std::vector<Slip>& gapSlips) const {
    if (gaps_ == nullptr) return 0.0f;
    const auto letterStarts = vocabulary_.letterStarts(word);
    if (symbolSlips.empty()) {
      const float cost = gaps_->wordCost(begin, end, letterStarts);
      if (cost != GapEvidence::kImpossible || gapSlipsAllowed == 0) return cost;
    }
    return gaps_->slippedWordCost(begin, end, vocabulary_.codeLength(word), letterStarts, symbolSlips,
                                  slipCosts_.gap, gapSlipsAllowed, gapSlips);
  }

  std::vector<State>& keptAt(std::size_t pos) { return kept_[pos % kept_.size()]; }

  // The bucket's states that the beam keeps (for each slip count), each
  // with a node for every partial sentence it keeps; `pos` is where they end.
  std::vector<State> survivors(Bucket& bucket, std::size_t pos) {
    std::vector<State> kept = std::move(bucket.states);
    bucket.clear();
    const auto better = [](const State& a, const State& b) { return a.best() > b.best(); };
    if (settings_.maxSlips == 0) {
      const float floor = nthBestPartial(kept) - settings_.width;
      std::erase_if(kept, [&](const State& state) { return state.best() < floor; });
      const std::size_t beam = settings_.stateCap();
      if (kept.size() > beam) {
        std::nth_element(kept.begin(), kept.begin() + static_cast<std::ptrdiff_t>(beam), kept.end(), better);
        kept.resize(beam);
      }
    } else {
      std::sort(kept.begin(), kept.end(), [&](const State& a, const State& b) {
        return a.key.slips != b.key.slips ? a.key.slips < b.key.slips : better(a, b);
      });
      std::size_t keptCount = 0;
      std::size_t inGroup = 0;
      for (std::size_t i = 0; i < kept.size(); ++i) {
        inGroup = i > 0 && kept[i].key.slips == kept[i - 1].key.slips ? inGroup + 1 : 0;
        if (inGroup >= settings_.statesPerSlipCount) continue;
        if (keptCount != i) kept[keptCount] = std::move(kept[i]);  // keys stay readable when moved from
        ++keptCount;
      }
      kept.resize(keptCount);
    }
    if (kept.capacity() > 2 * kept.size()) kept.shrink_to_fit();  // held for as long as the longest code
    for (State& state : kept)
      for (Partial& partial : state.partials) partial.parent = newNode(state.key.history.last, partial, pos);
    return kept;
  }

  // The score of the `best`-th best partial sentence among `states` (the
  // worst when there are fewer): the sentences wanted must beat it.
  float nthBestPartial(const std::vector<State>& states) {
    scores_.clear();
    for (const State& state : states)
      for (const Partial& partial : state.partials) scores_.push_back(partial.score);
    if (scores_.empty()) return 0;
    const std::size_t nth = std::min(settings_.best, scores_.size()) - 1;
    std::nth_element(scores_.begin(), scores_.begin() + static_cast<std::ptrdiff_t>(nth), scores_.end(),
                     std::greater<>());
    return scores_[nth];
  }

  std::uint32_t newNode(Index word, const Partial& partial, std::size_t end) {
    if (nodes_.size() >= kNoParent) throw std::length_error("more partial sentences than the search can number");
    nodes_.push_back({word, partial.parent});
    if (settings_.maxSlips > 0) placements_.push_back({static_cast<std::uint32_t>(end), partial.slipsAt, partial.slipCount});
    return static_cast<std::uint32_t>(nodes_.size() - 1);
  }

  // Adds `word`, reached by `arc`, after every partial sentence of `state`
  // to the state it leads to.
  void extend(const State& state, Index word, Arc& arc, Bucket& target) {
    const float step = scorer_.word(word, state.key.history) + arc.evidence;
    const StateKey next{state.key.history.then(word), state.key.slips + static_cast<std::uint32_t>(arc.slips.size())};
    if (settings_.maxSlips > 0 && !target.admits(next.slips, state.best() + step, settings_.slipWidth)) return;
    // A partial sentence already `width` behind the n-th best one here is
    // dropped as a state would be (see survivors); the n-th best can only
    // rise as more arrive.
    const float floor = settings_.maxSlips > 0 ? -std::numeric_limits<float>::infinity()
                                               : target.nthBestSoFar(settings_.best) - settings_.width;
    if (state.best() + step < floor) return;
    const auto [slot, fresh] = target.stateOf.try_emplace(next, static_cast<std::uint32_t>(target.states.size()));
    if (fresh) {
      target.states.push_back({next, {}});
      target.states.back().partials.reserve(std::min(settings_.best, state.partials.size()));
    }
    std::vector<Partial>& partials = target.states[slot->second].partials;
    for (const Partial& partial : state.partials) {
      const float score = partial.score + step;
      if ((partials.size() == settings_.best && score <= partials.back().score) || score < floor) break;
      const std::uint64_t words = fingerprintAfter(partial.words, word);
      if (settings_.maxSlips > 0 && !replaceWorseTwin(partials, words, score)) continue;
      if (arc.slipsAt == UINT32_MAX) arc.slipsAt = keepSlips(arc.slips);
      // The state's partial sentences reach it in its last node, so the
      // one before is what identifies them: `partial.parent` here becomes
      // the parent node of `word` once the target position is reached.
      const Partial added{score, partial.parent, words, arc.slipsAt, static_cast<std::uint32_t>(arc.slips.size())};
      partials.insert(std::upper_bound(partials.begin(), partials.end(), added,
                                       [](const Partial& a, const Partial& b) { return a.score > b.score; }),
                      added);
      if (partials.size() > settings_.best) partials.pop_back();
      if (settings_.maxSlips == 0) target.noteScore(score, settings_.best);
    }
  }

  // False when `partials` hold the same words at `score` or better; else
  // true, with any worse partial of the same words removed.
  static bool replaceWorseTwin(std::vector<Partial>& partials, std::uint64_t words, float score) {
    for (auto twin = partials.begin(); twin != partials.end(); ++twin)
      if (twin->words == words) {
        if (twin->score >= score) return false;
        partials.erase(twin);
        return true;
      }
    return true;
  }

  std::uint32_t keepSlips(std::span<const Slip> slips) {
    if (slips_.size() + slips.size() >= UINT32_MAX) throw std::length_error("more slips than the search can number");
    const auto at = static_cast<std::uint32_t>(slips_.size());
    slips_.insert(slips_.end(), slips.begin(), slips.end());
    return at;
  }

  std::vector<ScoredSentence> finish(const Bucket& end) {
    struct Ending {
      float score;
      std::uint32_t node;
      std::uint64_t words;
    };
    std::vector<Ending> endings;
    for (const State& state : end.states) {
      const float closing = scorer_.end(state.key.history);
      for (const Partial& partial : state.partials)
        endings.push_back({partial.score + closing, newNode(state.key.history.last, partial, morse_.size()),
                           partial.words});
    }
    std::stable_sort(endings.begin(), endings.end(), [](const Ending& a, const Ending& b) { return a.score > b.score; });
    std::unordered_set<std::uint64_t> seen;
    std::vector<ScoredSentence> sentences;
    for (const Ending& ending : endings) {
      if (sentences.size() == settings_.best) break;
      if (seen.insert(ending.words).second) sentences.push_back(sentenceUpTo(ending.node, ending.score));
    }
    return sentences;
  }

  ScoredSentence sentenceUpTo(std::uint32_t node, double score) const {
    ScoredSentence sentence{{}, score, {}};
    for (; node != kNoParent; node = nodes_[node].parent) {
      sentence.words.push_back(nodes_[node].word);
      if (settings_.maxSlips == 0) continue;
      const NodePlacement& here = placements_[node];
      const auto slips = std::span<const Slip>(slips_).subspan(here.slipsAt, here.slipCount);
      sentence.placement.push_back({here.end, {slips.begin(), slips.end()}});
    }
    std::reverse(sentence.words.begin(), sentence.words.end());
    std::reverse(sentence.placement.begin(), sentence.placement.end());
    if (settings_.maxSlips == 0) {
      std::size_t end = start_;
      for (Index word : sentence.words) sentence.placement.push_back({end += vocabulary_.codeLength(word), {}});
    }
    return sentence;
  }

  std::string_view morse_;
  const Vocabulary& vocabulary_;
  const SearchSettings& settings_;
  const SentenceScorer scorer_;
  const SlipCosts slipCosts_;  // for this signal's length
  std::size_t start_ = 0;
  const GapEvidence* gaps_ = nullptr;     // null when nothing is known of the gaps
  std::vector<std::vector<State>> kept_;  // the beam's states at each position still within reach, in a ring
  std::vector<Node> nodes_;
  std::vector<NodePlacement> placements_;  // by node, in a search with slips
  std::vector<Slip> slips_;               // the slips of the nodes and partial sentences
  std::vector<NearCode> near_;            // reused by goForward
  std::vector<Slip> nearSlips_;
  std::vector<Slip> arcSlips_;
  std::vector<float> scores_;  // reused by nthBestPartial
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
