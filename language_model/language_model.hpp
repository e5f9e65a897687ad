#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

struct ngram_model_s;

// The US-English trigram model of Debian's pocketsphinx-en-us.
inline constexpr const char* kDefaultModelPath = "/usr/share/pocketsphinx/model/en-us/en-us.lm.bin";

// A model file that is missing, malformed or of no use; what() is the whole
// message for the user.
class ModelError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A word n-gram language model read through CMU Sphinx's library, which
// reads ARPA, DMP and its binary format alike. Scores are natural logarithms.
class LanguageModel {
 public:
  using WordId = std::int32_t;
  static constexpr WordId kNoWord = -1;  // no word: a history that has run out

  // Reads the model in `path`, which must be a regular file in ARPA text or
  // the library's binary format, checked whole before the library reads it
  // (see model_check.hpp). Throws ModelError "cannot read the language model
  // "FILE": <reason>" when it is missing, unreadable or malformed, and
  // std::bad_alloc when memory runs out. The file name never reaches a shell.
  explicit LanguageModel(const std::string& path);
  LanguageModel(const LanguageModel&) = delete;
  LanguageModel& operator=(const LanguageModel&) = delete;
  ~LanguageModel();

  // The model's id of `word`, or kNoWord when the model lacks it.
  WordId id(std::string_view word) const;
  std::string_view word(WordId id) const;
  WordId sentenceStart() const { return sentenceStart_; }
  WordId sentenceEnd() const { return sentenceEnd_; }

  // Every word of the model, by id; the markers <s> and </s> included.
  std::size_t vocabularySize() const;

  // ln P(word | older last), backing off as the model says. A history word
  // may be kNoWord: the history runs out there (the library stops at the
  // first negative id, so kNoWord as `last` scores the word alone).
  float logProb(WordId word, WordId older, WordId last) const;

 private:
  ngram_model_s* model_ = nullptr;
  WordId sentenceStart_ = kNoWord;
  WordId sentenceEnd_ = kNoWord;
};
