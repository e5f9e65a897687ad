#include "spelling_model.hpp"

#include <cmath>
#include <string>

#include "on_air_tokens.hpp"

CharacterModel trainSpellingModel(const Vocabulary& vocabulary, const LanguageModel& model, double flattening,
                                  std::size_t order) {
  std::vector<WeightedToken> tokens;
  double total = 0;
  for (Vocabulary::Index i = 0; i < vocabulary.size(); ++i) {
    if (vocabulary.modelId(i) == LanguageModel::kNoWord) continue;
    const double probability =
        std::exp(flattening * model.logProb(vocabulary.modelId(i), {}));
    tokens.push_back({vocabulary.word(i), probability});
    total += probability;
  }
  if (total > 0)
    for (WeightedToken& token : tokens) token.weight *= kWordTokens / total;
  const std::vector<std::string> shapes = onAirShapes(kShapeTokens);
  for (const std::string& shape : shapes) tokens.push_back({shape, 1.0});
  const std::vector<std::string> temperatures = onAirTemperatures(kTemperatureTokens);
  for (const std::string& temperature : temperatures) tokens.push_back({temperature, 1.0});
  for (std::string_view word : radioWords()) tokens.push_back({word, kRadioWordTokens});
  return CharacterModel(vocabulary.alphabet(), tokens, order);
}

Speller onAirSpeller(const CharacterModel& characters, SpellingSettings settings) {
  return Speller(characters, settings, radioWords(), onAirShapes(kShapeTokens));
}
