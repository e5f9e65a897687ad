#pragma once

#include "character_model.hpp"
#include "language_model.hpp"
#include "vocabulary.hpp"

// The character model of tokens the word model lacks, trained on what the
// project has: the vocabulary's words the model knows, each as often as
// the model's unigram probability says (kWordTokens in all), on-air token
// shapes (kShapeTokens of them: callsigns, reports, serials, numbers) and
// the on-air words (each kRadioWordTokens times). The vocabulary's
// alphabet is the model's.
CharacterModel trainSpellingModel(const Vocabulary& vocabulary, const LanguageModel& model);

// The mix of the training tokens; chosen so that neither the English words
// nor the on-air shapes drown the other out (not tuned).
inline constexpr double kWordTokens = 100000;
inline constexpr std::size_t kShapeTokens = 20000;
inline constexpr double kRadioWordTokens = 50;
