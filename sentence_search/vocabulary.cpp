/*
 * Builds the vocabulary's per-word arrays and the trie of their codes from a language model, a
 * word list or a stream, and answers which words' codes match in a signal. Every word goes through
 * add, which writes its code length, letter starts, model id and trie node at the same index.
 * After that, layOutNodeWords regroups the words by node and relinks the trie. Both kinds of
 * lookup, the walk from a position in matchesAt and a Scanner's suffix chain, return Match ranges
 * into nodeWords_.
 */
#include "vocabulary.hpp"

#include <algorithm>
#include <string>
#include <unordered_set>

#include "alphabet.hpp"
#include "token_reader.hpp"

Vocabulary::Vocabulary(const LanguageModel& model, const Alphabet& alphabet) : alphabet_(&alphabet) {
  const auto count = static_cast<LanguageModel::WordId>(model.vocabularySize());
  for (LanguageModel::WordId id = 0; id < count; ++id) {
    const std::string_view word = model.word(id);
    // A spelling the model lists twice is kept once, with the id the model
    // scores it by.
    if (alphabet.spells(word) && model.id(word) == id) add(word, id);
  }
  // This must run after the last add, because nodeWords_ and the scanning links are built from
  // nodeOfWord_ and the trie as they stand.
  layOutNodeWords();
}

Vocabulary::Vocabulary(const LanguageModel& model, const std::vector<std::string_view>& words,
                       const Alphabet& alphabet)
    : alphabet_(&alphabet) {
  std::unordered_set<std::string_view> seen;
  for (std::string_view word : words)
    if (alphabet.spells(word) && seen.insert(word).second) add(word, model.id(word));
  layOutNodeWords();
}

std::size_t Vocabulary::addWords(std::FILE* in, int* readError) {
  // A sorted snapshot makes each token's presence a binary search; repeats within this stream are
  // removed later by sort and unique.
  std::vector<std::string_view> known(words_.begin(), words_.end());
  std::sort(known.begin(), known.end());
  std::vector<std::string> added;
  TokenReader tokens(in);
  std::string_view token;
  std::string folded;
  while (tokens.next(token)) {
    // This throws before any add, so the vocabulary is left as it was.
    if (token.size() > kLongestAddedWord) throw WordTooLong{token.size()};
    folded.assign(token);
    for (char& byte : folded)
      if (byte >= 'A' && byte <= 'Z') byte = static_cast<char>(byte - 'A' + 'a');
    if (alphabet_->spells(folded) && !std::binary_search(known.begin(), known.end(), folded)) added.push_back(folded);
  }
  if (readError != nullptr) *readError = tokens.readError();
  std::sort(added.begin(), added.end());
  added.erase(std::unique(added.begin(), added.end()), added.end());
  // addedWords_ is a deque, so its strings keep their addresses as more are appended, and the
  // views in words_ and byText_ stay valid.
  for (std::string& word : added) add(addedWords_.emplace_back(std::move(word)), LanguageModel::kNoWord);
  layOutNodeWords();
  return added.size();
}

void Vocabulary::add(std::string_view word, LanguageModel::WordId modelId) {
  std::string code;
  alphabet_->appendCode(word, code, &letterStarts_);
  // This closes word i's slice of letterStarts_: letterStartsBegin_ starts at {0}, so after n
  // words it holds n + 1 boundaries.
  letterStartsBegin_.push_back(letterStarts_.size());
  words_.push_back(word);
  byText_.insert(word);
  codeLengths_.push_back(static_cast<std::uint32_t>(code.size()));
  modelIds_.push_back(modelId);
  nodeOfWord_.push_back(codes_.insert(code));
  longestCode_ = std::max(longestCode_, code.size());
}

void Vocabulary::layOutNodeWords() {
  nodeWords_ = ItemsByNode(nodeOfWord_, codes_.size());
  codes_.linkForScanning();
}

Vocabulary::Match Vocabulary::matchAt(CodeTrie::Node node, std::size_t length) const {
  return {length, nodeWords_.begin(node), nodeWords_.end(node)};
}

void Vocabulary::matchesAt(std::string_view morse, std::size_t pos, std::vector<Match>& out) const {
  codes_.forEachPrefix(morse, pos, [&](std::size_t length, CodeTrie::Node node) {
    if (!nodeWords_.empty(node)) out.push_back(matchAt(node, length));
  });
}

void Vocabulary::Scanner::matchesHere(std::vector<Match>& out) const {
  // The code's length comes from the node's depth, since a scanner knows only the node it ends at.
  for (CodeTrie::Node node = codes_.longestEndingHere(); node != CodeTrie::kNone; node = codes_.nextShorter(node))
    out.push_back(vocabulary_.matchAt(node, vocabulary_.codes_.depth(node)));
}
