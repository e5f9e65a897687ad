#pragma once

#include <cstdint>
#include <cstdio>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "language_model.hpp"

// The words a sentence may be made of, each with its code and its id in the
// language model, indexed by code so that the words that fit at a position
// are found in one walk along the signal.
class Vocabulary {
 public:
  using Index = std::uint32_t;

  // The model's words made only of a..z, each spelling once. The vocabulary refers to the model's
  // text, so the model must outlive it.
  explicit Vocabulary(const LanguageModel& model);

  // The distinct words of `words` made only of a..z, in first-seen order,
  // each with its id in the model (kNoWord when the model lacks it). The
  // vocabulary refers to the words' text, which must outlive it.
  Vocabulary(const LanguageModel& model, const std::vector<std::string_view>& words);

  // Adds the words of `in` (whitespace-separated) that are made only of a..z
  // and that the vocabulary lacks, as unknown to the model. Returns how many
  // were added. A null stream adds nothing.
  std::size_t addWords(std::FILE* in);

  std::size_t size() const { return words_.size(); }
  std::string_view word(Index i) const { return words_[i]; }
  std::size_t codeLength(Index i) const { return codeLengths_[i]; }
  // The word's id in the model, or LanguageModel::kNoWord for an added word.
  LanguageModel::WordId modelId(Index i) const { return modelIds_[i]; }
  std::size_t longestCode() const { return longestCode_; }

  // The words whose code is `length` symbols long and matches at a position.
  struct Match {
    std::size_t length;
    const Index* begin;
    const Index* end;
  };
  // Appends to `out`, shortest code first, the words whose code matches
  // `morse` at `pos`. A byte other than a dot or a dash ends the walk.
  void matchesAt(std::string_view morse, std::size_t pos, std::vector<Match>& out) const;

 private:
  void add(std::string_view word, LanguageModel::WordId modelId);
  // Groups the words by their trie node, so each node's words lie together.
  void layOutNodeWords();

  struct Node {
    std::int32_t child[2] = {-1, -1};  // after a dot, after a dash
    std::uint32_t wordsBegin = 0;
    std::uint32_t wordsEnd = 0;
  };

  std::vector<std::string_view> words_;  // the model's own text, or addedWords_
  std::deque<std::string> addedWords_;
  std::vector<std::uint32_t> codeLengths_;
  std::vector<LanguageModel::WordId> modelIds_;
  std::vector<std::uint32_t> nodeOfWord_;
  std::vector<Node> trie_{Node{}};
  std::size_t longestCode_ = 0;
  std::vector<Index> nodeWords_;  // words grouped by node: node n's are [wordsBegin, wordsEnd)
};
