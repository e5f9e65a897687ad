#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "gap_evidence.hpp"
#include "lattice.hpp"
#include "sentence_search.hpp"
#include "slips.hpp"
#include "speller.hpp"
#include "vocabulary.hpp"

// The sentences of a search's lattice: its best paths to the end node, as
// PathRanking draws them, each made a ScoredSentence (its words, spelled
// tokens' texts, where each lies on the signal and the slips it assumes).
// Everything given must outlive it.
class SentencePaths {
 public:
  // `morse` is the whole signal searched, `gaps` what is known of its gaps
  // (null: nothing), `slips` the list the lattice's arcs point into;
  // `speller` spells the lattice's spelled tokens (null: it has none).
  SentencePaths(const Lattice& lattice, const Vocabulary& vocabulary, const Speller* speller, std::string_view morse,
                const GapEvidence* gaps, std::span<const Slip> slips);

  // The best `count` sentences to `end`; with `mayRepeat` (two paths may
  // spell one text), each text once, by its best path.
  std::vector<ScoredSentence> best(Lattice::NodeId end, std::size_t count, bool mayRepeat);

 private:
  std::string textAlong(const std::vector<std::uint32_t>& arcs);
  std::string_view tokenAt(const Lattice::Arc& arc, const Lattice::Node& reached);
  ScoredSentence sentenceAlong(const std::vector<std::uint32_t>& arcs, double score);

  const Lattice& lattice_;
  const Vocabulary& vocabulary_;
  const Speller* speller_;
  std::string_view morse_;
  const GapEvidence* gaps_;
  std::span<const Slip> slips_;
  SpellingTable drawnTable_;              // the stretches from where the last spelled token drawn starts
  std::optional<std::size_t> drawnFrom_;  // that start, once a spelled token is drawn
  std::unordered_map<std::uint64_t, std::string> drawnSpellings_;  // spelled tokens drawn, by begin << 32 | end
};
