/*
 * Gathers weighted training tokens for the character model from the vocabulary, the on-air shapes,
 * temperatures and radio words, and builds the speller from that model.
 */
#include "spelling_model.hpp"

#include <cmath>
#include <string>

#include "on_air_tokens.hpp"

CharacterModel trainSpellingModel(const Vocabulary& vocabulary, const LanguageModel& model, double flattening,
                                  std::size_t order) {
  std::vector<WeightedToken> tokens;
  double total = 0;
  for (Vocabulary::Index i = 0; i < vocabulary.size(); ++i) {
    // Words the language model lacks get no weight from it and are left out.
    if (vocabulary.modelId(i) == LanguageModel::kNoWord) continue;
    // exp(flattening × log p) is p to the power flattening: at 0.5, probabilities 0.01 and 0.0001
    // become 0.1 and 0.01, a ratio of 10 instead of 100.
    const double probability =
        std::exp(flattening * model.logProb(vocabulary.modelId(i), {}));
    tokens.push_back({vocabulary.word(i), probability});
    total += probability;
  }
  // Scales the word weights to sum to kWordTokens; when every weight is zero they are left as they
  // are.
  if (total > 0)
    for (WeightedToken& token : tokens) token.weight *= kWordTokens / total;
  const std::vector<std::string> shapes = onAirShapes(kShapeTokens);
  const std::vector<std::string> temperatures = onAirTemperatures(kTemperatureTokens);
  for (const std::vector<std::string>* sent : {&shapes, &temperatures})
    for (const std::string& token : *sent) tokens.push_back({token, 1.0});
  for (std::string_view word : radioWords()) tokens.push_back({word, kRadioWordTokens});
  return CharacterModel(vocabulary.alphabet(), tokens, order);
}

Speller onAirSpeller(const CharacterModel& characters, SpellingSettings settings) {
  return Speller(characters, settings, radioWords(), onAirShapes(kShapeTokens));
}
