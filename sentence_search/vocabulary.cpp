#include "vocabulary.hpp"

#include <algorithm>
#include <string>
#include <unordered_set>

#include "morse_alphabet.hpp"
#include "token_reader.hpp"

namespace {

int symbolIndex(char symbol) { return symbol == '.' ? 0 : symbol == '-' ? 1 : -1; }

}  // namespace

Vocabulary::Vocabulary(const LanguageModel& model) {
  const auto count = static_cast<LanguageModel::WordId>(model.vocabularySize());
  for (LanguageModel::WordId id = 0; id < count; ++id) {
    const std::string_view word = model.word(id);
    // A spelling the model lists twice is kept once, with the id the model
    // scores it by.
    if (isPlainWord(word) && model.id(word) == id) add(word, id);
  }
  layOutNodeWords();
}

Vocabulary::Vocabulary(const LanguageModel& model, const std::vector<std::string_view>& words) {
  std::unordered_set<std::string_view> seen;
  for (std::string_view word : words)
    if (isPlainWord(word) && seen.insert(word).second) add(word, model.id(word));
  layOutNodeWords();
}

std::size_t Vocabulary::addWords(std::FILE* in) {
  std::vector<std::string_view> known(words_.begin(), words_.end());
  std::sort(known.begin(), known.end());
  std::vector<std::string> added;
  TokenReader tokens(in);
  std::string_view token;
  while (tokens.next(token))
    if (isPlainWord(token) && !std::binary_search(known.begin(), known.end(), token))
      added.emplace_back(token);
  std::sort(added.begin(), added.end());
  added.erase(std::unique(added.begin(), added.end()), added.end());
  for (std::string& word : added) add(addedWords_.emplace_back(std::move(word)), LanguageModel::kNoWord);
  layOutNodeWords();
  return added.size();
}

void Vocabulary::add(std::string_view word, LanguageModel::WordId modelId) {
  std::uint32_t node = 0;
  std::size_t length = 0;
  for (char letter : word)
    for (char symbol : morseAlphabet[static_cast<std::size_t>(letter - 'a')].code) {
      const int next = symbolIndex(symbol);
      if (trie_[node].child[next] < 0) {
        trie_[node].child[next] = static_cast<std::int32_t>(trie_.size());
        trie_.emplace_back();
      }
      node = static_cast<std::uint32_t>(trie_[node].child[next]);
      ++length;
    }
  words_.push_back(word);
  codeLengths_.push_back(static_cast<std::uint32_t>(length));
  modelIds_.push_back(modelId);
  nodeOfWord_.push_back(node);
  longestCode_ = std::max(longestCode_, length);
}

void Vocabulary::layOutNodeWords() {
  for (Node& node : trie_) node.wordsBegin = node.wordsEnd = 0;
  for (std::uint32_t node : nodeOfWord_) ++trie_[node].wordsEnd;
  std::uint32_t end = 0;
  for (Node& node : trie_) {
    node.wordsBegin = end;
    end += node.wordsEnd;
    node.wordsEnd = node.wordsBegin;
  }
  nodeWords_.resize(words_.size());
  for (Index i = 0; i < words_.size(); ++i) nodeWords_[trie_[nodeOfWord_[i]].wordsEnd++] = i;
  linkSuffixes();
}

// The classic construction, breadth first so that a node's suffix link (the
// longest proper suffix of its code that is a trie node) is final before its
// children need it: a child's link is where its parent's link leads by the
// same symbol. Missing children get that transition too, so scanning never
// backtracks: each byte read is one step.
void Vocabulary::linkSuffixes() {
  std::vector<std::int32_t> suffix(trie_.size(), 0);
  std::vector<std::int32_t> queue{0};
  trie_[0].depth = 0;
  trie_[0].wordSuffix = -1;
  for (std::size_t head = 0; head < queue.size(); ++head) {
    const std::int32_t node = queue[head];
    Node& here = trie_[static_cast<std::size_t>(node)];
    for (int symbol = 0; symbol < 2; ++symbol) {
      const std::int32_t child = here.child[symbol];
      const std::int32_t viaSuffix = node == 0 ? 0 : trie_[static_cast<std::size_t>(suffix[static_cast<std::size_t>(node)])].next[symbol];
      if (child < 0) {
        here.next[symbol] = viaSuffix;
        continue;
      }
      here.next[symbol] = child;
      suffix[static_cast<std::size_t>(child)] = viaSuffix;
      const Node& link = trie_[static_cast<std::size_t>(viaSuffix)];
      Node& reached = trie_[static_cast<std::size_t>(child)];
      reached.depth = here.depth + 1;
      reached.wordSuffix = link.wordsEnd > link.wordsBegin ? viaSuffix : link.wordSuffix;
      queue.push_back(child);
    }
  }
}

void Vocabulary::Scanner::advance(char symbol) {
  const int next = symbolIndex(symbol);
  node_ = next < 0 ? 0 : vocabulary_.trie_[static_cast<std::size_t>(node_)].next[next];
}

void Vocabulary::Scanner::matchesHere(std::vector<Match>& out) const {
  const std::vector<Node>& trie = vocabulary_.trie_;
  const Node* at = &trie[static_cast<std::size_t>(node_)];
  if (at->wordsEnd == at->wordsBegin) at = at->wordSuffix < 0 ? nullptr : &trie[static_cast<std::size_t>(at->wordSuffix)];
  for (; at != nullptr; at = at->wordSuffix < 0 ? nullptr : &trie[static_cast<std::size_t>(at->wordSuffix)]) {
    const Index* words = vocabulary_.nodeWords_.data();
    out.push_back({at->depth, words + at->wordsBegin, words + at->wordsEnd});
  }
}

void Vocabulary::matchesAt(std::string_view morse, std::size_t pos, std::vector<Match>& out) const {
  std::int32_t node = 0;
  for (std::size_t at = pos; at < morse.size(); ++at) {
    const int next = symbolIndex(morse[at]);
    if (next < 0) return;
    node = trie_[static_cast<std::size_t>(node)].child[next];
    if (node < 0) return;
    const Node& reached = trie_[static_cast<std::size_t>(node)];
    if (reached.wordsEnd > reached.wordsBegin)
      out.push_back({at + 1 - pos, nodeWords_.data() + reached.wordsBegin, nodeWords_.data() + reached.wordsEnd});
  }
}
