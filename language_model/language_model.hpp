#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

#include "model_check.hpp"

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

  // What the model's score of the next word depends on: the words before
  // it that the model can still use, newest first. Partial sentences in
  // equal states are scored alike from there on.
  struct State {
    static constexpr std::size_t kMostWords = kMostModelOrder - 1;
    std::array<WordId, kMostWords> words{};
    std::size_t length = 0;
    friend bool operator==(const State& a, const State& b) {
      if (a.length != b.length) return false;
      for (std::size_t i = 0; i < a.length; ++i)
        if (a.words[i] != b.words[i]) return false;
      return true;
    }
  };

  // The state at the start of a sentence (after <s>); the empty state, as
  // after a word the model lacks, for a model without <s>.
  State sentenceStartState() const;

  // ln P(word | in), backing off as the model says, with `out` the state
  // after `word`: the shortest the model allows. `word` must be a word of
  // the model. `in` and `out` may be the same object.
  float score(const State& in, WordId word, State& out) const;

  // ln P(word | history) scored from the whole history, newest first,
  // as far as the model's order reaches or up to the first kNoWord: the
  // literal form of score(), for yardsticks.
  float logProb(WordId word, std::span<const WordId> history) const;

 private:
  std::int32_t libraryScore(WordId word, const WordId* history, std::size_t length, std::int32_t& used) const;

  ngram_model_s* model_ = nullptr;
  std::size_t longestState_ = 0;  // the model's order less one, at most State::kMostWords
  WordId sentenceStart_ = kNoWord;
  WordId sentenceEnd_ = kNoWord;
};

template <>
struct std::hash<LanguageModel::State> {
  std::size_t operator()(const LanguageModel::State& state) const noexcept {
    std::size_t hash = state.length;
    for (std::size_t i = 0; i < state.length; ++i) hash = hash * 1000003u ^ static_cast<std::uint32_t>(state.words[i]);
    return hash;
  }
};
