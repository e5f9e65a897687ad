/*
 * Loads the language model from the user's path or the default one, and refuses any model that has
 * no plain a..z word.
 */
#include "model_loading.hpp"

#include "alphabet.hpp"

namespace {

bool hasPlainWord(const LanguageModel& model) {
  const auto count = static_cast<LanguageModel::WordId>(model.vocabularySize());
  for (LanguageModel::WordId id = 0; id < count; ++id)
    if (isPlainWord(model.word(id))) return true;
  return false;
}

}  // namespace

std::unique_ptr<LanguageModel> loadModel(const std::string* chosenPath) {
  const std::string path = chosenPath != nullptr ? *chosenPath : kDefaultModelPath;
  std::unique_ptr<LanguageModel> model;
  try {
    model = std::make_unique<LanguageModel>(path);
  } catch (const ModelError& error) {
    // A failure on a path the user chose is rethrown unchanged; only the default path's error
    // gains the install hint.
    if (chosenPath != nullptr) throw;
    throw ModelError(std::string(error.what()) + " (install it with: apt-get install pocketsphinx-en-us)");
  }
  if (!hasPlainWord(*model)) throw ModelError("the model \"" + path + "\" has no words made of a-z");
  return model;
}
