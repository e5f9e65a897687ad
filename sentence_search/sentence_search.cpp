#include "sentence_search.hpp"

#include <algorithm>
#include <limits>
#include <vector>

#include "exact_pass.hpp"
#include "search_state.hpp"
#include "sentence_paths.hpp"
#include "slip_pass.hpp"
#include "state_beam.hpp"

// A search is one of two passes over the signal (exact_pass.hpp without
// slips, slip_pass.hpp with them), both gathering states into one
// StateBeam (state_beam.hpp's argument), spelled tokens going on by one
// rule (spelled_tokens.hpp); the sentences are drawn from the beam's
// lattice at the end (SentencePaths).

namespace {

using namespace search_state;

// The signal of `morse` with the gap evidence of `context`, from its start.
SearchSignal signalOf(std::string_view morse, const SearchContext& context) {
  SearchSignal signal;
  signal.morse = std::string(morse);
  signal.start = context.pos;
  const GapEvidence* gaps = context.gaps;
  for (std::size_t i = 0; i < morse.size(); ++i) {
    const bool known = gaps != nullptr && i > 0 && i < gaps->symbols();
    signal.gaps.addSymbol(known ? gaps->costs(i) : GapEvidence::Costs{0, 0, 0});
  }
  return signal;
}

// A search over one signal, run once.
class Search {
 public:
  Search(std::string_view morse, const Vocabulary& vocabulary, const LanguageModel& model,
         const ScoringSettings& scoring, const SearchSettings& settings, const SearchContext& context)
      : vocabulary_(vocabulary), settings_(settings), scoring_(scoring), scorer_(model, vocabulary, scoring),
        signal_(signalOf(morse, context)), beam_(scorer_, settings, signal_.start),
        history_(context.start.history.value_or(scorer_.start())), speller_(context.start.speller) {}

  bool nothingLeft() const { return signal_.morse.size() == signal_.start; }

  // Runs the search to the end of the signal, and returns the end node of
  // the lattice (Lattice::kNone when nothing reaches the end).
  NodeId run(const ProgressReport& progress) {
    const Kept start = StateBeam::startState(history_);
    if (settings_.maxSlips == 0) return exactPass(signal_, vocabulary_, speller_, settings_, start, beam_, progress);
    const SlipCosts slips = scoring_.slips.forLength(signal_.morse.size());
    return slipPass(signal_, vocabulary_, speller_, settings_, slips, start, beam_, progress);
  }

  std::vector<ScoredSentence> sentences(const ProgressReport& progress) {
    if (settings_.best == 0) return {};
    if (nothingLeft()) return {ScoredSentence{{}, scorer_.end(history_), {}, {}}};
    const NodeId end = run(progress);
    if (end == Lattice::kNone) return {};
    SentencePaths paths(beam_.lattice(), vocabulary_, speller_, signal_.morse, signal_.knownGaps(), beam_.slips());
    return paths.best(end, settings_.best, settings_.maxSlips > 0 || speller_ != nullptr);
  }

  // See bestFinishes.
  FinishTable finishes(const ProgressReport& progress) {
    FinishTable table(signal_.morse.size(), settings_.width);
    if (nothingLeft()) return table;
    const NodeId end = run(progress);
    if (end == Lattice::kNone) return table;
    // The best way on from each node: its nodes come in the order of their
    // positions, so a node's successors are all made after it.
    const Lattice& lattice = beam_.lattice();
    std::vector<float> ahead(lattice.nodeCount(), -std::numeric_limits<float>::infinity());
    ahead[end] = 0.0f;
    for (NodeId node = end; node > 0; --node)
      for (const Lattice::Arc& arc : lattice.arcsInto(node))
        ahead[arc.from] = std::max(ahead[arc.from], arc.step + ahead[node]);
    for (NodeId node = 1; node < end; ++node)
      if (ahead[node] != -std::numeric_limits<float>::infinity())
        table.note(lattice.node(node).end, lattice.node(node).word, ahead[node]);
    return table;
  }

 private:
  const Vocabulary& vocabulary_;
  const SearchSettings& settings_;
  const ScoringSettings& scoring_;
  const SentenceScorer scorer_;
  SearchSignal signal_;
  StateBeam beam_;
  WordHistory history_;  // of the first word
  const Speller* speller_;  // null when no token may be spelled
};

}  // namespace

std::vector<ScoredSentence> bestSentences(std::string_view morse, const Vocabulary& vocabulary,
                                          const LanguageModel& model, const ScoringSettings& scoring,
                                          const SearchSettings& settings, const SearchContext& context,
                                          const ProgressReport& progress) {
  if (context.pos > morse.size()) return {};
  return Search(morse, vocabulary, model, scoring, settings, context).sentences(progress);
}

FinishTable bestFinishes(std::string_view morse, const Vocabulary& vocabulary, const LanguageModel& model,
                         const ScoringSettings& scoring, const SearchSettings& settings, const SearchContext& context,
                         const ProgressReport& progress) {
  if (context.pos > morse.size()) return FinishTable(morse.size(), settings.width);
  return Search(morse, vocabulary, model, scoring, settings, context).finishes(progress);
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
