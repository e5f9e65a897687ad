#pragma once

#include "character_model.hpp"
#include "language_model.hpp"
#include "vocabulary.hpp"

// The mix of the training tokens; chosen so that neither the English words
// nor the on-air shapes drown the other out (not tuned).
inline constexpr double kWordTokens = 100000;
inline constexpr std::size_t kShapeTokens = 20000;
inline constexpr double kRadioWordTokens = 50;
// Words the model lacks look more like its rare words than like "the":
// tuned by tune_sentences --open --flatten on dev_unknown.txt, copies with
// every letter gap (top-1 57% at 1, 71% at 0.5 and at 0.25, 70% at 0).
inline constexpr double kWordFlattening = 0.5;

// The character model of tokens the word model lacks, trained on what the
// project has: the vocabulary's words the model knows, each as often as
// the model's unigram probability, flattened, says (kWordTokens in all), on-air token
// shapes (kShapeTokens of them: callsigns, reports, serials, numbers) and
// the on-air words (each kRadioWordTokens times). The vocabulary's
// alphabet is the model's.
// `flattening` raises each word's probability to that power before the
// weights are shared out (1: as the model says; 0: every word alike).
CharacterModel trainSpellingModel(const Vocabulary& vocabulary, const LanguageModel& model,
                                  double flattening = kWordFlattening);
