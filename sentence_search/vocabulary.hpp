#pragma once

#include <cstdint>
#include <cstdio>
#include <deque>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "alphabet.hpp"
#include "code_trie.hpp"
#include "language_model.hpp"

// The words a sentence may be made of, each with its code and its id in the
// language model, indexed by code so that the words that fit at a position
// are found in one walk along the signal.
class Vocabulary {
 public:
  using Index = std::uint32_t;

  // The model's words that `alphabet` spells, each spelling once. The
  // vocabulary refers to the model's text and to the alphabet, so both
  // must outlive it.
  explicit Vocabulary(const LanguageModel& model, const Alphabet& alphabet = Alphabet::letters());

  // The distinct words of `words` that `alphabet` spells, in first-seen
  // order, each with its id in the model (kNoWord when the model lacks it).
  // The vocabulary refers to the words' text, which must outlive it.
  Vocabulary(const LanguageModel& model, const std::vector<std::string_view>& words,
             const Alphabet& alphabet = Alphabet::letters());

  // The words added by addWords live in the vocabulary and are referred to
  // by views: a copy would refer to the original's. (A move keeps them.)
  Vocabulary(const Vocabulary&) = delete;
  Vocabulary& operator=(const Vocabulary&) = delete;
  Vocabulary(Vocabulary&&) = default;
  Vocabulary& operator=(Vocabulary&&) = default;

  // Adds the words of `in` (whitespace-separated), lowercased, that the
  // alphabet spells and that the vocabulary lacks, each once, as unknown to the
  // model (lists hold names only capitalised). Returns how many
  // were added. A null stream adds nothing. A failed read ends the list;
  // its errno, taken at the read, goes to `readError` when given. Throws
  // WordTooLong, adding nothing, for a word of more than kLongestAddedWord
  // bytes: no word is that long, and the searches with slips would spend
  // time growing with the cube of its length on it.
  std::size_t addWords(std::FILE* in, int* readError = nullptr);
  static constexpr std::size_t kLongestAddedWord = 100;
  struct WordTooLong {
    std::size_t length;
  };

  std::size_t size() const { return words_.size(); }
  const Alphabet& alphabet() const { return *alphabet_; }
  // True when some word of the vocabulary is written `text`.
  bool holds(std::string_view text) const { return byText_.contains(text); }
  std::string_view word(Index i) const { return words_[i]; }
  std::size_t codeLength(Index i) const { return codeLengths_[i]; }
  // Where the word's letters after the first start in its code (offsets, ascending).
  std::span<const std::uint32_t> letterStarts(Index i) const {
    return std::span<const std::uint32_t>(letterStarts_).subspan(letterStartsBegin_[i],
                                                                 letterStartsBegin_[i + 1] - letterStartsBegin_[i]);
  }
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

  // The trie of the words' codes, and the words whose code leads to a node of it.
  const CodeTrie& codes() const { return codes_; }
  Match wordsAt(CodeTrie::Node node) const { return matchAt(node, codes_.depth(node)); }

  // Reads a signal one symbol at a time and tells, after each, the words
  // whose code ends there: every match in time linear in the signal and the
  // matches, however long the codes (see CodeTrie::Scanner).
  class Scanner {
   public:
    // The vocabulary must outlive the scanner and keep its words meanwhile.
    explicit Scanner(const Vocabulary& vocabulary) : vocabulary_(vocabulary), codes_(vocabulary.codes_) {}
    // Reads one more byte; a byte other than a dot or a dash starts afresh.
    void advance(char symbol) { codes_.advance(symbol); }
    // Appends to `out` the words whose code ends at the last byte read and
    // starts after the first byte read, longest code first.
    void matchesHere(std::vector<Match>& out) const;
    // The length of the longest code prefix that ends at the last byte read:
    // no code ending later starts further back than that.
    std::size_t reach() const { return codes_.reach(); }

   private:
    const Vocabulary& vocabulary_;
    CodeTrie::Scanner codes_;
  };

 private:
  void add(std::string_view word, LanguageModel::WordId modelId);
  // Groups the words by their code's node, so each node's words lie
  // together, and links the codes for scanning.
  void layOutNodeWords();
  // The match of the words at `node`, whose code is `length` symbols long.
  Match matchAt(CodeTrie::Node node, std::size_t length) const;

  const Alphabet* alphabet_;
  std::vector<std::string_view> words_;  // the model's own text, or addedWords_
  std::unordered_set<std::string_view> byText_;
  std::deque<std::string> addedWords_;
  std::vector<std::uint32_t> codeLengths_;
  std::vector<std::uint32_t> letterStarts_;               // every word's, one after another
  std::vector<std::size_t> letterStartsBegin_{0};         // word i's are [begin[i], begin[i + 1])
  std::vector<LanguageModel::WordId> modelIds_;
  std::vector<CodeTrie::Node> nodeOfWord_;
  CodeTrie codes_;
  std::size_t longestCode_ = 0;
  ItemsByNode nodeWords_;
};
