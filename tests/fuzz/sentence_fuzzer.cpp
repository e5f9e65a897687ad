// Fuzzes the sentence search on copies with their gaps, with and without
// slips and spelled tokens, on the tiny test model in the whole code:
// whatever the copy, the search ends without a fault, its sentences are
// distinct and sorted, and every sentence can be explained (laid on the
// copy it was read from), its spelled tokens spelling what they cover.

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
#include "speller.hpp"
#include "spelling_model.hpp"
#include "vocabulary.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const LanguageModel model(TEST_DATA "/tiny.arpa");
  static const Vocabulary vocabulary(model, Alphabet::international());
  static const CharacterModel characters = trainSpellingModel(vocabulary, model);
  static const Speller speller = onAirSpeller(characters);
  if (size == 0) return 0;
  // The first byte chooses the settings; the rest is the copy.
  const std::uint8_t choice = data[0];
  const std::string_view text(reinterpret_cast<const char*>(data + 1), std::min<std::size_t>(size - 1, 200));
  std::string morse;
  GapEvidence gaps;
  if (readSpacedSignal(text, morse, gaps, (choice & 0x40) != 0 ? &vocabulary.alphabet() : nullptr)) return 0;
  SearchSettings settings;
  settings.best = 1 + choice % 4;
  settings.maxSlips = (choice >> 2) % 3;
  settings.statesPerPosition = 1 + (choice >> 4) % 8;
  settings.width = static_cast<float>((choice >> 4) % 8);
  const ScoringSettings scoring;
  const bool useGaps = (choice & 0x80) != 0;
  const bool spelling = (choice & 0x08) != 0;
  const auto sentences = bestSentences(morse, vocabulary, model, scoring, settings,
                                       {0, {{}, spelling ? &speller : nullptr}, useGaps ? &gaps : nullptr});
  std::set<std::string> seen;
  for (std::size_t i = 0; i < sentences.size(); ++i) {
    if (!seen.insert(sentenceText(sentences[i], vocabulary)).second) std::abort();
    if (i > 0 && sentences[i].score > sentences[i - 1].score) std::abort();
    std::size_t slips = 0;
    std::size_t begin = 0;
    for (std::size_t w = 0; w < sentences[i].placement.size(); ++w) {
      const PlacedWord& placed = sentences[i].placement[w];
      if (placed.end > morse.size() || placed.end <= begin) std::abort();
      slips += placed.slips.size();
      if (sentences[i].words[w] == WordHistory::kSpelled) {
        std::string code;
        if (!spelling || !placed.slips.empty() ||
            !vocabulary.alphabet().appendCode(sentences[i].token(w, vocabulary), code) ||
            code != morse.substr(begin, placed.end - begin))
          std::abort();
      }
      begin = placed.end;
    }
    if (slips > settings.maxSlips) std::abort();
    explanation(sentences[i], morse, 0, vocabulary);
  }
  return 0;
}
