#include "sentence_paths.hpp"

#include <unordered_set>

namespace {

// Set by tune_sentences on the development sets: their ten lines come
// within the first 28 paths, but for spaced radio lines, whose few texts
// each come by as many paths as there are ways to read their words in
// spelled runs (all of a line's paths, 2,305 at most, are drawn there).
// A long spaced copy so read has far more paths than texts: with 100
// paths a sentence, ten lines of a 0.5 MB copy of 40,000 on-air tokens
// ("tnx / fer / ...") take 6 s, one line 1 s (1,000 paths a sentence
// and no cap on the spellings took 10 minutes).
constexpr std::size_t kPathsPerSentence = 100;

}  // namespace

SentencePaths::SentencePaths(const Lattice& lattice, const Vocabulary& vocabulary, const Speller* speller,
                             std::string_view morse, const GapEvidence* gaps, std::span<const Slip> slips)
    : lattice_(lattice), vocabulary_(vocabulary), speller_(speller), morse_(morse), gaps_(gaps), slips_(slips) {}

// The best paths to the end node are the sentences. The same text may
// come by more than one path: with slips, the same words laid on the
// signal in more than one way; with spelled tokens, a word of the
// vocabulary after a spelled token read as a word or spelled. Only the
// best path of each text is a sentence. Such paths differ only in their
// scores, so a signal with few texts could have very many paths: after
// kPathsPerSentence paths for each sentence wanted, the search gives
// what it has.
std::vector<ScoredSentence> SentencePaths::best(Lattice::NodeId end, std::size_t count, bool mayRepeat) {
  PathRanking ranking(lattice_);
  std::unordered_set<std::string> seen;
  std::vector<ScoredSentence> sentences;
  const std::size_t mostPaths = count * kPathsPerSentence;
  for (std::size_t rank = 0; sentences.size() < count && rank < mostPaths; ++rank) {
    const PathRanking::Step* path = ranking.path(end, rank);
    if (path == nullptr) break;
    const std::vector<std::uint32_t> arcs = ranking.arcsOf(end, rank);
    if (!mayRepeat || seen.insert(textAlong(arcs)).second) sentences.push_back(sentenceAlong(arcs, path->score));
  }
  return sentences;
}

// The text a path to the end node spells, its tokens between blanks.
std::string SentencePaths::textAlong(const std::vector<std::uint32_t>& arcs) {
  std::string text;
  for (std::size_t i = 0; i + 1 < arcs.size(); ++i) {
    if (i > 0) text += ' ';
    text += tokenAt(lattice_.arc(arcs[i]), lattice_.node(lattice_.arc(arcs[i + 1]).from));
  }
  return text;
}

// The text of the token `arc` lays on the signal, into `reached`.
std::string_view SentencePaths::tokenAt(const Lattice::Arc& arc, const Lattice::Node& reached) {
  if (reached.word != WordHistory::kSpelled) return vocabulary_.word(reached.word);
  const std::size_t begin = lattice_.node(arc.from).end;
  auto [at, added] = drawnSpellings_.try_emplace(std::uint64_t{begin} << 32 | reached.end);
  if (added) {
    if (drawnFrom_ != begin) speller_->spellFrom(morse_, begin, gaps_, drawnTable_, true);
    drawnFrom_ = begin;
    at->second = drawnTable_.text(reached.end);
  }
  return at->second;
}

// The sentence a path to the end node spells (its last arc is the end of
// the sentence).
ScoredSentence SentencePaths::sentenceAlong(const std::vector<std::uint32_t>& arcs, double score) {
  ScoredSentence sentence{{}, score, {}, {}};
  for (std::size_t i = 0; i + 1 < arcs.size(); ++i) {
    const Lattice::Arc& arc = lattice_.arc(arcs[i]);
    const Lattice::Node& reached = lattice_.node(lattice_.arc(arcs[i + 1]).from);
    if (reached.word == WordHistory::kSpelled) {
      sentence.spelled.resize(arcs.size() - 1);
      sentence.spelled[i] = tokenAt(arc, reached);
    }
    sentence.words.push_back(reached.word);
    const auto slips = arc.slipCount == 0 ? std::span<const Slip>() : slips_.subspan(arc.slipsAt, arc.slipCount);
    sentence.placement.push_back({reached.end, {slips.begin(), slips.end()}});
  }
  return sentence;
}

