#pragma once

#include "character_model.hpp"
#include "language_model.hpp"
#include "speller.hpp"
#include "vocabulary.hpp"

// The mix of the training tokens; chosen so that neither the English words
// nor the on-air shapes drown the other out (not tuned).
inline constexpr double kWordTokens = 100000;
inline constexpr std::size_t kShapeTokens = 20000;
inline constexpr std::size_t kTemperatureTokens = 1000;
inline constexpr double kRadioWordTokens = 50;
// Words the model lacks look more like its rare words than like "the":
// tuned by tune_sentences --open --flatten on dev_unknown.txt, copies with
// every letter gap (top-1 57% at 1, 71% at 0.5 and at 0.25, 70% at 0, with
// a trigram model; with kCharacterOrder's, 70.9% at 1, 81.0% at 0.5 and
// at 0.25).
inline constexpr double kWordFlattening = 0.5;
// Four characters see a short token whole with the boundary before it
// ("pse", "qth", "73"), so its end is told from a longer word's middle:
// tuned by tune_sentences --open --order on radio_dev, dev_unknown and dev,
// copies with every letter gap and no word gap (top-1 at order 3: 15.0%,
// 62.0%, 96.7%; at 4: 25.0%, 81.0%, 97.3%; at 5: 25.0%, 82.3%, 96.0%, the
// known sentences losing more than the words-only search's 97.3%).
inline constexpr std::size_t kCharacterOrder = 4;

// The character model of tokens the word model lacks, trained on what the
// project has: the vocabulary's words the model knows, each as often as
// the model's unigram probability, flattened, says (kWordTokens in all), on-air token
// shapes (kShapeTokens of them: callsigns, reports, serials, numbers),
// temperatures (kTemperatureTokens: "temp -3c" is a spelled "-3c") and
// the on-air words (each kRadioWordTokens times). The vocabulary's
// alphabet is the model's.
// `flattening` raises each word's probability to that power before the
// weights are shared out (1: as the model says; 0: every word alike).
// `order` is the character model's.
CharacterModel trainSpellingModel(const Vocabulary& vocabulary, const LanguageModel& model,
                                  double flattening = kWordFlattening, std::size_t order = kCharacterOrder);

// The programs' speller of `characters` (trainSpellingModel's): the on-air
// words of radio_words.txt listed, its callsign model learnt from the
// callsigns among the on-air shapes trainSpellingModel learns from.
Speller onAirSpeller(const CharacterModel& characters, SpellingSettings settings = {});
