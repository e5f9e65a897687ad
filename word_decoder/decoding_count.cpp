#include "decoding_count.hpp"

#include <algorithm>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace {

// The dictionary's codes in a trie, each node knowing how many entries have
// exactly the code that leads to it. Dots and dashes, nearly every byte of a
// real code list, have direct links; any other byte goes through a map.
class CodeTrie {
 public:
  explicit CodeTrie(const Dictionary& words) {
    for (std::size_t i = 0; i < words.size(); ++i) {
      std::uint32_t node = 0;
      for (char byte : words.code(i)) node = childOrNew(node, byte);
      ++nodes_[node].entries;
    }
  }

  // Calls `visit(length, entries)` for every code that matches `morse` at `pos`,
  // shortest first; the empty code is left out.
  template <typename Visit>
  void forEachMatch(std::string_view morse, std::size_t pos, Visit visit) const {
    std::uint32_t node = 0;
    for (std::size_t at = pos; at < morse.size(); ++at) {
      node = child(node, morse[at]);
      if (node == kNone) return;
      if (nodes_[node].entries != 0) visit(at + 1 - pos, nodes_[node].entries);
    }
  }

 private:
  static constexpr std::uint32_t kNone = 0;  // the root is never a child

  struct Node {
    std::uint32_t dot = kNone;
    std::uint32_t dash = kNone;
    std::uint32_t entries = 0;
  };

  static std::uint64_t otherKey(std::uint32_t node, char byte) {
    return (static_cast<std::uint64_t>(node) << 8) | static_cast<unsigned char>(byte);
  }

  std::uint32_t child(std::uint32_t node, char byte) const {
    if (byte == '.') return nodes_[node].dot;
    if (byte == '-') return nodes_[node].dash;
    const auto found = other_.find(otherKey(node, byte));
    return found == other_.end() ? kNone : found->second;
  }

  std::uint32_t childOrNew(std::uint32_t node, char byte) {
    const std::uint32_t existing = child(node, byte);
    if (existing != kNone) return existing;
    const auto created = static_cast<std::uint32_t>(nodes_.size());
    nodes_.emplace_back();
    if (byte == '.')
      nodes_[node].dot = created;
    else if (byte == '-')
      nodes_[node].dash = created;
    else
      other_[otherKey(node, byte)] = created;
    return created;
  }

  std::vector<Node> nodes_{Node{}};
  std::unordered_map<std::uint64_t, std::uint32_t> other_;
};

}  // namespace

// ways(p), the number of decodings of morse[p..], is 1 at the end and
// otherwise the sum, over the entries whose code matches at p, of
// ways(p + code length). Filled from the back, only the last `longest + 1`
// values are ever read, so they live in a ring.
ExactCount countDecodings(std::string_view morse, const Dictionary& words,
                                         const ProgressReport& progress) {
  if (morse.empty()) return ExactCount(1);
  std::size_t longest = 0;
  for (std::size_t i = 0; i < words.size(); ++i) longest = std::max(longest, words.code(i).size());
  longest = std::min(longest, morse.size());

  const CodeTrie codes(words);
  std::vector<ExactCount> ways(longest + 1);
  const auto at = [&](std::size_t pos) -> ExactCount& { return ways[pos % ways.size()]; };
  at(morse.size()) = 1;
  for (std::size_t pos = morse.size(); pos-- > 0;) {
    if (progress) progress(morse.size() - pos, morse.size());
    ExactCount& here = at(pos);
    here = 0;
    codes.forEachMatch(morse, pos, [&](std::size_t length, std::uint32_t entries) {
      mpz_addmul_ui(here.get_mpz_t(), at(pos + length).get_mpz_t(), entries);
    });
  }
  return at(0);
}
