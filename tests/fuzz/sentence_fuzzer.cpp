// Fuzzes the sentence search on copies with their gaps, with and without
// slips, on the tiny test model: whatever the copy, the search ends without
// a fault, its sentences are distinct and sorted, and every sentence can be
// explained (laid on the copy it was read from).

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <string_view>

#include "explanation.hpp"
#include "gap_evidence.hpp"
#include "language_model.hpp"
#include "sentence_search.hpp"
#include "vocabulary.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const LanguageModel model(TEST_DATA "/tiny.arpa");
  static const Vocabulary vocabulary(model);
  if (size == 0) return 0;
  // The first byte chooses the settings; the rest is the copy.
  const std::uint8_t choice = data[0];
  const std::string_view text(reinterpret_cast<const char*>(data + 1), std::min<std::size_t>(size - 1, 200));
  std::string morse;
  GapEvidence gaps;
  if (readSpacedSignal(text, morse, gaps)) return 0;
  SearchSettings settings;
  settings.best = 1 + choice % 4;
  settings.maxSlips = (choice >> 2) % 3;
  settings.statesPerPosition = 1 + (choice >> 4) % 8;
  settings.statesPerSlipCount = settings.statesPerPosition;
  settings.width = static_cast<float>((choice >> 4) % 8);
  const ScoringSettings scoring;
  const bool useGaps = (choice & 0x80) != 0;
  const auto sentences = bestSentences(morse, vocabulary, model, scoring, settings,
                                       {0, WordHistory::beginSentence(), useGaps ? &gaps : nullptr});
  std::set<std::string> seen;
  for (std::size_t i = 0; i < sentences.size(); ++i) {
    if (!seen.insert(sentenceText(sentences[i], vocabulary)).second) std::abort();
    if (i > 0 && sentences[i].score > sentences[i - 1].score) std::abort();
    std::size_t slips = 0;
    for (const PlacedWord& placed : sentences[i].placement) {
      if (placed.end > morse.size()) std::abort();
      slips += placed.slips.size();
    }
    if (slips > settings.maxSlips) std::abort();
    explanation(sentences[i], morse, 0, vocabulary);
  }
  return 0;
}
