#include "sentence_search.hpp"

#include "beam.hpp"
#include "search_state.hpp"
#include "sentence_paths.hpp"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <map>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

// The search runs along the signal, one position at a time. An n-gram model
// scores a word by the few words before it that it can use (its state), so
// every partial sentence that ends at the same position in the same state,
// with the same last word, is extended in exactly the same ways with exactly
// the same scores: such partial sentences share one state (exact dynamic
// programming). A state keeps only its best
// score and the ways into it (one per word and state before it); the n best
// sentences are drawn from that lattice at the end, lazily (PathRanking), so
// the forward pass costs the same for one sentence as for ten thousand.
//
// The states themselves cannot all be kept: there are up to vocabulary-squared
// of them per position for a trigram model. That is where the beam comes in. All partial
// sentences at one position explain the same stretch of the signal, so
// their scores compare fairly. A state whose best partial sentence is more
// than `width` nats behind the position's n-th best partial sentence is
// dropped, and a way into a state is not even made when it arrives that far
// behind the n-th best so far: the n sentences wanted pass through partial
// sentences at least that good, so one far behind them could only win back
// the gap in the rest of the signal, which a model rarely gives by that much.
// A count measures nothing of the sort: a fixed number of states drops good
// sentences where many histories crowd in, and keeps hopeless ones where few
// do. stateCap() only caps the states a position keeps. (The n-th best
// partial sentence is told from the few best scores each state keeps
// (TopScores); where those are too few it comes out lower than the true one,
// and the beam keeps more.)
//
// Each position gathers the states that reach it: for every word whose code
// ends there, the kept states of the position where the code starts. The
// vocabulary's scanner finds those words in one pass over the signal, so time
// is linear in the signal and the matches, and memory in the signal, for a
// fixed beam, however long the longest code: the states being extended are
// held only as far back as the longest code reaches, and the lattice keeps
// for each at most n ways in.
//
// With slips allowed, a state is also told apart by how many slips its
// partial sentences assumed, and the beam (PositionBeam, one rule for every
// count) keeps its share of states for each count. The words that fit at a
// position, slips and all, come from one walk of the code trie from there
// (findNearCodes), so such a search runs forward: each position's states go
// to the positions their words reach. It meets far more words at each
// position, and so far more states, than the beam will keep. The same
// words may be laid on the signal in more than one way (a dropped dot at
// the end of one word or the start of the next): those are different paths
// of the lattice, and only the best of them becomes a sentence.
//
// A spelled token may cover any stretch of up to the speller's longest
// symbols, in its best spelling (the speller's table from each position
// where states are kept). Its score depends on the words before it only
// through whether the last of them was spelled too (SentenceScorer::word),
// and every history ends alike after it, so all the paths through one
// stretch go to one state: the n best of them come from the n states at
// its start whose best partial sentences, with the token's step added, are
// best (a state outside those has n better partial sentences before it,
// each as good once the token is added). Only those n are extended by
// spelled tokens.

namespace {

using namespace search_state;

// The search over one signal (the argument above).
class Search {
 public:
  Search(const Vocabulary& vocabulary, const LanguageModel& model, const ScoringSettings& scoring,
       const SearchSettings& settings, const SearchStart& start)
      : vocabulary_(vocabulary), settings_(settings), scoring_(scoring), scorer_(model, vocabulary, scoring),
        lattice_(0), history_(start.history.value_or(scorer_.start())), speller_(start.speller) {}

  // The symbols before the search's start, and what is known of their gaps:
  // the search places its words after them. Only before the first push.
  void startAfter(std::string_view before, const GapEvidence* gaps) {
    for (std::size_t i = 0; i < before.size(); ++i) addSymbol(before[i], boundaryCosts(gaps, i));
    start_ = morse_.size();
    lattice_ = Lattice(start_);
    exactDone_ = start_;
  }

  // Progress is told as positions are done, out of `length` symbols in all.
  void expect(std::size_t length, const ProgressReport& progress) {
    expected_ = length;
    progress_ = progress;
  }

  // The next symbol of the signal: searched at finish(), when a spelled
  // token may run past the longest stretch (Speller::spellFrom's
  // wholeSignal).
  void append(char symbol, const GapEvidence::Costs& gapBefore) {
    if (finished_) throw std::logic_error("a symbol appended after the search finished");
    addSymbol(symbol, gapBefore);
  }

  std::vector<ScoredSentence> finish() {
    if (settings_.best == 0) return {};
    if (morse_.size() == start_) return {ScoredSentence{{}, scorer_.end(history_), {}, {}}};
    const NodeId end = endOfSearch();
    return end == Lattice::kNone ? std::vector<ScoredSentence>() : bestPathsTo(end);
  }

  // See bestFinishes.
  FinishTable finishes() {
    FinishTable table(morse_.size(), settings_.width);
    if (morse_.size() == start_) return table;
    const NodeId end = endOfSearch();
    if (end == Lattice::kNone) return table;
    // The best way on from each node: its nodes come in the order of their
    // positions, so a node's successors are all made after it.
    std::vector<float> ahead(lattice_.nodeCount(), -std::numeric_limits<float>::infinity());
    ahead[end] = 0.0f;
    for (NodeId node = end; node > 0; --node)
      for (const Lattice::Arc& arc : lattice_.arcsInto(node))
        ahead[arc.from] = std::max(ahead[arc.from], arc.step + ahead[node]);
    for (NodeId node = 1; node < end; ++node)
      if (ahead[node] != -std::numeric_limits<float>::infinity())
        table.note(lattice_.node(node).end, lattice_.node(node).word, ahead[node]);
    return table;
  }

  // The costs of the boundary before `symbol` by `gaps` (nothing known
  // without them).
  static GapEvidence::Costs boundaryCosts(const GapEvidence* gaps, std::size_t symbol) {
    if (gaps == nullptr || symbol == 0 || symbol >= gaps->symbols()) return {0, 0, 0};
    return {gaps->cost(symbol, Gap::none), gaps->cost(symbol, Gap::letter), gaps->cost(symbol, Gap::word)};
  }

 private:
  void addSymbol(char symbol, const GapEvidence::Costs& gapBefore) {
    if (morse_.empty()) startSearch();
    morse_.push_back(symbol);
    gaps_.addSymbol(gapBefore);
  }

  // The start state, and the room the exact pass needs behind each position.
  void startSearch() {
    const std::size_t spelledReach = speller_ == nullptr ? 0 : speller_->settings().longestSymbols;
    kept_.resize(std::max(vocabulary_.longestCode(), spelledReach) + 1);
    if (speller_ != nullptr) spelledFrom_.resize(kept_.size());
  }

  // The evidence of the gaps, or none where nothing is known of them.
  const GapEvidence* knownGaps() const { return gaps_.unknown() ? nullptr : &gaps_; }

  // Runs the search to the end of the symbols pushed, and returns the end
  // node of the lattice (Lattice::kNone when nothing reaches the end).
  NodeId endOfSearch() {
    if (finished_) throw std::logic_error("a search finished twice");
    finished_ = true;
    if (settings_.maxSlips > 0) return runWithSlips();
    NodeId end = Lattice::kNone;
    while (exactDone_ < morse_.size()) end = exactStep(exactDone_ + 1, exactDone_ + 1 == morse_.size());
    return end;
  }

  Kept startState() {
    Kept start{{history_, 0}, {}, 0};
    start.top.add(0.0f, 1);
    return start;
  }

  // The exact pass at `end`: it gathers the states that reach there from
  // the words (and spelled tokens) ending there, and keeps those the beam
  // keeps, or makes them the end node when `last`.
  NodeId exactStep(std::size_t end, bool last) {
    if (end == start_ + 1) {
      keptAt(start_) = {startState()};
      prepareSpelling(start_);
      scanner_.emplace(vocabulary_);
      released_ = start_;
    }
    if (progress_) progress_(end - start_, std::max(expected_, morse_.size()) - start_);
    exactDone_ = end;
    const GapEvidence* gaps = knownGaps();
    scanner_->advance(morse_[end - 1]);
    matches_.clear();
    scanner_->matchesHere(matches_);
    Bucket& bucket = exactBucket_;
    bucket.clear();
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
          extend(state, *word, exact, bucket);
        }
    }
    addSpelledTokensEndingAt(end, bucket);
    addTokensPastReachEndingAt(end, bucket);
    if (last) return endNode(bucket);
    keptAt(end) = survivors(bucket, end);
    prepareSpelling(end);
    // No code that ends later can start before the longest code prefix
    // just read, nor a spelled token further back than its longest, so
    // the states kept before are no longer needed.
    // (Slots of positions a whole ring back now hold newer positions.)
    const std::size_t spelledReach = speller_ == nullptr ? 0 : speller_->settings().longestSymbols;
    released_ = std::max(released_, end + 1 - std::min(end + 1, kept_.size()));
    const std::size_t reach = std::max(scanner_->reach(), spelledReach > 0 ? spelledReach - 1 : 0);
    for (; released_ + reach < end; ++released_) std::vector<Kept>().swap(keptAt(released_));
    return Lattice::kNone;
  }

  SpelledFrom& spelledFrom(std::size_t pos) { return spelledFrom_[pos % spelledFrom_.size()]; }

  // Spells the stretches from `pos` when states are kept there, and picks
  // the states spelled tokens go on from.
  void prepareSpelling(std::size_t pos) {
    if (speller_ == nullptr) return;
    SpelledFrom& from = spelledFrom(pos);
    const std::vector<Kept>& states = keptAt(pos);
    from.ready = !states.empty();
    if (!from.ready) return;
    speller_->spellFrom(morse_, pos, knownGaps(), from.table, finished_);
    from.leaders.resize(states.size());
    for (std::uint32_t i = 0; i < states.size(); ++i) from.leaders[i] = i;
    if (from.leaders.size() > settings_.best) {
      const auto better = [&](std::uint32_t a, std::uint32_t b) {
        return states[a].best() + spelledStep(states[a]) > states[b].best() + spelledStep(states[b]);
      };
      std::nth_element(from.leaders.begin(), from.leaders.begin() + static_cast<std::ptrdiff_t>(settings_.best),
                       from.leaders.end(), better);
      from.leaders.resize(settings_.best);
    }
    holdTokensPastReach(pos, from);
  }

  // The spelled tokens from `pos` that end past the reach of the ring of
  // kept states, held with the states they go on from until the search
  // gets to their ends.
  void holdTokensPastReach(std::size_t pos, const SpelledFrom& from) {
    const std::vector<Kept>& states = keptAt(pos);
    for (std::size_t end = pos + speller_->settings().longestSymbols + 1; end <= from.table.lastEnd(); ++end) {
      std::optional<SpelledReach> reach = spelledReach(from.table, end);
      if (!reach) continue;
      std::vector<HeldToken>& held = tokensPastReach_[end];
      if (reach->spellsAWord) {
        for (const Kept& state : states)
          if (afterSpelled(state)) held.push_back({state, reach->reach});
      } else {
        for (const std::uint32_t leader : from.leaders) held.push_back({states[leader], reach->reach});
      }
    }
  }

  void addTokensPastReachEndingAt(std::size_t end, Bucket& bucket) {
    const auto found = tokensPastReach_.find(end);
    if (found == tokensPastReach_.end()) return;
    for (HeldToken& token : found->second) extend(token.from, WordHistory::kSpelled, token.reach, bucket);
    tokensPastReach_.erase(found);
  }

  // What a spelled token adds after `state`, its spelling aside.
  float spelledStep(const Kept& state) const {
    WordHistory after;
    return scorer_.word(WordHistory::kSpelled, state.key.history, after);
  }

  // The spelled tokens that end at `end`, from the leading states where they start.
  void addSpelledTokensEndingAt(std::size_t end, Bucket& bucket) {
    if (speller_ == nullptr) return;
    const std::size_t longest = speller_->settings().longestSymbols;
    for (std::size_t begin = std::max(start_, end - std::min(end, longest)); begin < end; ++begin) {
      const SpelledFrom& from = spelledFrom(begin);
      if (!from.ready) continue;
      std::optional<SpelledReach> reach = spelledReach(from.table, end);
      if (!reach) continue;
      if (reach->spellsAWord) {
        for (const Kept& state : keptAt(begin))
          if (afterSpelled(state)) extend(state, WordHistory::kSpelled, reach->reach, bucket);
      } else {
        for (const std::uint32_t leader : from.leaders)
          extend(keptAt(begin)[leader], WordHistory::kSpelled, reach->reach, bucket);
      }
    }
  }

  // How a spelled token reaches `end` by `table` (nothing where the stretch
  // cannot be spelled), and whether its spelling is a word of the
  // vocabulary: such a token is only spelled right after a spelled token
  // ("tnx fer rpt"), where the model cannot tell its word in context.
  struct SpelledReach {
    Reach reach;
    bool spellsAWord;
  };
  std::optional<SpelledReach> spelledReach(const SpellingTable& table, std::size_t end) const {
    const float spelling = table.score(end);
    if (spelling == -std::numeric_limits<float>::infinity()) return {};
    return SpelledReach{{spelling, {}}, vocabulary_.holds(table.text(end))};
  }
  static bool afterSpelled(const Kept& state) { return state.key.history.last == WordHistory::kSpelled; }

  // Each position's states go forward along every word that fits there,
  // slips and all.
  // The walk of the code trie near each position looks ahead over the
  // rest of the signal, and the slips' costs depend on its length, so this
  // search runs once every symbol is in.
  NodeId runWithSlips() {
    slipCosts_ = scoring_.slips.forLength(morse_.size());
    std::map<std::size_t, Bucket> ahead;  // the states reaching each later position
    std::vector<Kept> here{startState()};
    for (std::size_t pos = start_;;) {
      goForward(here, pos, ahead);
      if (ahead.empty()) return Lattice::kNone;
      auto next = ahead.begin();
      pos = next->first;
      if (progress_) progress_(pos - start_, morse_.size() - start_);
      if (pos == morse_.size()) return endNode(next->second);
      here = survivors(next->second, pos);
      ahead.erase(next);
    }
  }

  void goForward(const std::vector<Kept>& here, std::size_t pos, std::map<std::size_t, Bucket>& ahead) {
    std::uint32_t fewestSlips = UINT32_MAX;
    for (const Kept& state : here) fewestSlips = std::min(fewestSlips, state.key.slips);
    const std::size_t slipsLeft = settings_.maxSlips - fewestSlips;
    findNearCodes(vocabulary_.codes(), morse_, pos, slipsLeft, slipCosts_, pos == start_, near_, nearSlips_);
    for (const NearCode& code : near_) {
      const std::span<const Slip> symbolSlips(nearSlips_.data() + code.slipsAt, code.slipCount);
      const Vocabulary::Match match = vocabulary_.wordsAt(code.node);
      Bucket& target = bucketAt(ahead, code.end);
      for (const Index* word = match.begin; word != match.end; ++word) {
        arcSlips_.assign(symbolSlips.begin(), symbolSlips.end());
        const float gapCost =
            gapCostWithSlips(pos, code.end, *word, symbolSlips, slipsLeft - code.slipCount, arcSlips_);
        if (gapCost == GapEvidence::kImpossible) continue;
        Reach reach{-(code.cost + gapCost), arcSlips_};
        for (const Kept& state : here)
          if (state.key.slips + reach.slips.size() <= settings_.maxSlips) extend(state, *word, reach, target);
      }
      if (target.states.empty()) ahead.erase(code.end);
    }
    if (speller_ == nullptr) return;
    speller_->spellFrom(morse_, pos, knownGaps(), table_, true);
    for (std::size_t end = pos + 1; end <= table_.lastEnd(); ++end) {
      std::optional<SpelledReach> reach = spelledReach(table_, end);
      if (!reach) continue;
      Bucket& target = bucketAt(ahead, end);
      for (const Kept& state : here)
        if (!reach->spellsAWord || afterSpelled(state)) extend(state, WordHistory::kSpelled, reach->reach, target);
      if (target.states.empty()) ahead.erase(end);
    }
  }

  Bucket& bucketAt(std::map<std::size_t, Bucket>& ahead, std::size_t pos) const {
    return ahead.try_emplace(pos, settings_).first->second;
  }

  // The cost of the gaps `word` needs on [begin, end) with `symbolSlips`;
  // the gap slips it assumes (at most `gapSlipsAllowed`) go to `gapSlips`.
  float gapCostWithSlips(std::size_t begin, std::size_t end, Index word, std::span<const Slip> symbolSlips,
                         std::size_t gapSlipsAllowed, std::vector<Slip>& gapSlips) const {
    const GapEvidence* gaps = knownGaps();
    if (gaps == nullptr) return 0.0f;
    const auto letterStarts = vocabulary_.letterStarts(word);
    if (symbolSlips.empty()) {
      const float cost = gaps->wordCost(begin, end, letterStarts);
      if (cost != GapEvidence::kImpossible || gapSlipsAllowed == 0) return cost;
    }
    return gaps->slippedWordCost(begin, end, vocabulary_.codeLength(word), letterStarts, symbolSlips,
                                  slipCosts_.gap, gapSlipsAllowed, gapSlips);
  }

  std::vector<Kept>& keptAt(std::size_t pos) { return kept_[pos % kept_.size()]; }

  // The bucket's states that the beam keeps (for each slip count), each
  // made a node of the lattice; `pos` is where they end.
  std::vector<Kept> survivors(Bucket& bucket, std::size_t pos) {
    std::vector<State> states = std::move(bucket.states);
    bucket.beam.keep(
        states, settings_.stateCap(), [](const State& state) { return state.key.slips; },
        [](const State& state) { return state.best(); });
    std::vector<Kept> kept;
    kept.reserve(states.size());
    for (State& state : states) kept.push_back({state.key, state.top, addNode(state, pos)});
    bucket.clear();
    return kept;
  }

  // The state as a node of the lattice, with no more ways into it than the
  // sentences wanted: the n best paths through a node take at most n arcs,
  // each among the n whose own best path is best. With slips, paths are not
  // sentences: the same words laid on the signal in other ways come in as
  // other arcs, and n of them may all spell one sentence, so there every
  // arc stays (the slip width already bounds them) and the n best distinct
  // sentences are told apart only at the end.
  NodeId addNode(State& state, std::size_t pos) {
    std::vector<Lattice::Arc>& arcs = state.arcs;
    if (settings_.maxSlips == 0 && arcs.size() > settings_.best) {
      std::stable_sort(arcs.begin(), arcs.end(), [&](const Lattice::Arc& a, const Lattice::Arc& b) {
        return lattice_.arcScore(a) > lattice_.arcScore(b);
      });
      arcs.resize(settings_.best);
    }
    return lattice_.add(state.key.history.last, pos, arcs);
  }

  // Adds `word`, reached by `reach`, after `state` to the state it leads to.
  void extend(const Kept& state, Index word, Reach& reach, Bucket& target) {
    StateKey next{{}, state.key.slips + static_cast<std::uint32_t>(reach.slips.size())};
    const float step = scorer_.word(word, state.key.history, next.history) + reach.evidence;
    // A partial sentence already below the beam's floor here is dropped as
    // a state would be (see survivors); the floor can only rise as more
    // arrive. Without slips every way into a state is a partial sentence of
    // its own, and its score is noted; with slips the same words may come
    // in more than one way, so only a state's first score is noted (a
    // partial sentence of its own, and no better than the state's best).
    const float floor = target.beam.floor(next.slips);
    if (state.best() + step < floor) return;
    const auto [slot, fresh] = target.stateOf.try_emplace(next, static_cast<std::uint32_t>(target.states.size()));
    if (fresh) target.states.push_back({next, {}, {}});
    State& reached = target.states[slot->second];
    const bool slips = settings_.maxSlips > 0;
    for (const float before : state.top.all()) {
      const float score = before + step;
      if (score < floor || !reached.top.add(score, slips ? 1 : settings_.best)) break;
      if (!slips || fresh) target.beam.note(next.slips, score);
    }
    if (reach.slipsAt == Lattice::kNone && !reach.slips.empty()) reach.slipsAt = keepSlips(reach.slips);
    reached.arcs.push_back({state.node, step, reach.slipsAt, static_cast<std::uint32_t>(reach.slips.size())});
  }

  std::uint32_t keepSlips(std::span<const Slip> slips) {
    if (slips_.size() + slips.size() >= UINT32_MAX) throw std::length_error("more slips than the search can number");
    const auto at = static_cast<std::uint32_t>(slips_.size());
    slips_.insert(slips_.end(), slips.begin(), slips.end());
    return at;
  }

  // The end of the signal is one more node, reached from every state there
  // by the end of the sentence (Lattice::kNone when there is none).
  NodeId endNode(Bucket& bucket) {
    std::vector<Lattice::Arc> endings;
    for (State& state : bucket.states) endings.push_back({addNode(state, morse_.size()), scorer_.end(state.key.history)});
    return endings.empty() ? Lattice::kNone : lattice_.add(WordHistory::kSentenceStart, morse_.size(), endings);
  }

  // The sentences: the best paths to the end node (SentencePaths), each
  // text once where two paths may spell the same text.
  std::vector<ScoredSentence> bestPathsTo(NodeId end) {
    SentencePaths paths(lattice_, vocabulary_, speller_, morse_, knownGaps(), slips_);
    return paths.best(end, settings_.best, settings_.maxSlips > 0 || speller_ != nullptr);
  }

  const Vocabulary& vocabulary_;
  const SearchSettings& settings_;
  const ScoringSettings& scoring_;
  const SentenceScorer scorer_;
  std::string morse_;     // every symbol, those before the start included
  GapEvidence gaps_;      // what is known of their gaps
  std::size_t start_ = 0;  // where the search starts on the signal
  bool finished_ = false;
  std::size_t expected_ = 0;  // symbols in all, when told, for the progress
  ProgressReport progress_;
  SlipCosts slipCosts_;  // for the signal's length, once known
  Lattice lattice_;
  WordHistory history_;  // of the first word
  // The exact pass: the positions done, the scanner of codes ending at the
  // next one, and the beam's states at each position still within reach,
  // in a ring.
  std::size_t exactDone_ = 0;
  std::optional<Vocabulary::Scanner> scanner_;
  std::vector<std::vector<Kept>> kept_;
  std::size_t released_ = 0;  // positions before this hold no states
  std::vector<Vocabulary::Match> matches_;
  std::vector<float> gapCosts_;  // of each word of a match
  Bucket exactBucket_{settings_};
  std::vector<Slip> slips_;  // the slips of the lattice's arcs
  std::vector<NearCode> near_;  // reused by goForward
  std::vector<Slip> nearSlips_;
  std::vector<Slip> arcSlips_;
  const Speller* speller_ = nullptr;       // null when no token may be spelled
  std::vector<SpelledFrom> spelledFrom_;   // by position, in a ring as kept_
  struct HeldToken {
    Kept from;
    Reach reach;
  };
  std::map<std::size_t, std::vector<HeldToken>> tokensPastReach_;  // by end: see holdTokensPastReach
  SpellingTable table_;                    // reused by goForward
};

// A search over `morse` from `context.pos`, every symbol appended.
std::unique_ptr<Search> searchOver(std::string_view morse, const Vocabulary& vocabulary, const LanguageModel& model,
                                   const ScoringSettings& scoring, const SearchSettings& settings,
                                   const SearchContext& context, const ProgressReport& progress) {
  auto search = std::make_unique<Search>(vocabulary, model, scoring, settings, context.start);
  search->startAfter(morse.substr(0, context.pos), context.gaps);
  search->expect(morse.size(), progress);
  for (std::size_t i = context.pos; i < morse.size(); ++i)
    search->append(morse[i], Search::boundaryCosts(context.gaps, i));
  return search;
}

}  // namespace

std::vector<ScoredSentence> bestSentences(std::string_view morse, const Vocabulary& vocabulary,
                                          const LanguageModel& model, const ScoringSettings& scoring,
                                          const SearchSettings& settings, const SearchContext& context,
                                          const ProgressReport& progress) {
  if (context.pos > morse.size()) return {};
  return searchOver(morse, vocabulary, model, scoring, settings, context, progress)->finish();
}

FinishTable bestFinishes(std::string_view morse, const Vocabulary& vocabulary, const LanguageModel& model,
                         const ScoringSettings& scoring, const SearchSettings& settings, const SearchContext& context,
                         const ProgressReport& progress) {
  if (context.pos > morse.size()) return FinishTable(morse.size(), settings.width);
  return searchOver(morse, vocabulary, model, scoring, settings, context, progress)->finishes();
}

void FinishTable::note(std::size_t pos, Vocabulary::Index last, float score) {
  best_[pos] = std::max(best_[pos], score);
  const auto [at, fresh] = byWord_.try_emplace(key(pos, last), score);
  if (!fresh) at->second = std::max(at->second, score);
}

float FinishTable::from(std::size_t pos, Vocabulary::Index last) const {
  if (pos >= best_.size()) return -std::numeric_limits<float>::infinity();
  const auto found = byWord_.find(key(pos, last));
  return found != byWord_.end() ? found->second : best_[pos] - unkeptCost_;
}

std::string sentenceText(const ScoredSentence& sentence, const Vocabulary& vocabulary) {
  std::string text;
  for (std::size_t i = 0; i < sentence.words.size(); ++i) {
    if (!text.empty()) text.push_back(' ');
    text.append(sentence.token(i, vocabulary));
  }
  return text;
}
