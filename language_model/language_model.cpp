#include "language_model.hpp"

#include <sphinxbase/err.h>
#include <sphinxbase/logmath.h>
#include <sphinxbase/ngram_model.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

namespace {

// The library's scores are logarithms to this base.
constexpr double kLogBase = 1.0001;
const float kScoreToLn = static_cast<float>(std::log(kLogBase));

// The library reports a file it cannot open only in its log, which is kept
// silent; check the file first so the message can name the reason.
void checkReadable(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr)
    throw ModelError("cannot open the language model \"" + path + "\": " + std::strerror(errno));
  std::fclose(file);
}

}  // namespace

LanguageModel::LanguageModel(const std::string& path) {
  err_set_logfp(nullptr);
  checkReadable(path);
  logmath_t* logMath = logmath_init(kLogBase, 0, 0);
  if (logMath == nullptr) throw std::bad_alloc();
  model_ = ngram_model_read(nullptr, path.c_str(), NGRAM_AUTO, logMath);
  logmath_free(logMath);  // the model holds its own reference
  if (model_ == nullptr) throw ModelError("cannot read the language model \"" + path + "\"");
  sentenceStart_ = id("<s>");
  sentenceEnd_ = id("</s>");
}

LanguageModel::~LanguageModel() { ngram_model_free(model_); }

LanguageModel::WordId LanguageModel::id(std::string_view word) const {
  const WordId found = ngram_wid(model_, std::string(word).c_str());
  return found == ngram_unknown_wid(model_) || found < 0 ? kNoWord : found;
}

std::string_view LanguageModel::word(WordId id) const { return ngram_word(model_, id); }

std::size_t LanguageModel::vocabularySize() const { return ngram_model_get_counts(model_)[0]; }

float LanguageModel::logProb(WordId word, WordId before1, WordId before2) const {
  std::int32_t used = 0;
  const std::int32_t score =
      before1 == kNoWord ? ngram_score(model_, ngram_word(model_, word), nullptr)
                         : ngram_tg_score(model_, word, before1, before2, &used);
  return static_cast<float>(score) * kScoreToLn;
}
