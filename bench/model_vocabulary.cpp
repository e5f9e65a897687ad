// Prints the words of a language model that a sentence may be made of, one
// per line: the evaluation sets keep only sentences made of them.
// Usage: model_vocabulary [MODEL]

#include <cstdio>

#include "language_model.hpp"
#include "vocabulary.hpp"

int main(int argc, char** argv) {
  const LanguageModel model(argc > 1 ? argv[1] : kDefaultModelPath);
  const Vocabulary vocabulary(model);
  for (Vocabulary::Index i = 0; i < vocabulary.size(); ++i)
    std::printf("%.*s\n", static_cast<int>(vocabulary.word(i).size()), vocabulary.word(i).data());
}
