#include "code_trie.hpp"

#include <stdexcept>

CodeTrie::Node CodeTrie::child(Node node, char byte) const {
  if (byte == '.') return nodes_[node].dot;
  if (byte == '-') return nodes_[node].dash;
  const auto found = other_.find(otherKey(node, byte));
  return found == other_.end() ? kNone : found->second;
}

CodeTrie::Node CodeTrie::insert(std::string_view code) {
  Node node = kRoot;
  for (char byte : code) {
    const Node existing = child(node, byte);
    if (existing != kNone) {
      node = existing;
      continue;
    }
    if (nodes_.size() >= kNone) throw std::length_error("more code prefixes than a trie can number");
    const auto created = static_cast<Node>(nodes_.size());
    nodes_.emplace_back();
    if (byte == '.')
      nodes_[node].dot = created;
    else if (byte == '-')
      nodes_[node].dash = created;
    else
      other_[otherKey(node, byte)] = created;
    node = created;
  }
  ++nodes_[node].ends;
  return node;
}

// The classic construction, breadth first so that a node's suffix link (the
// longest proper suffix of its code that is a trie node) is final before its
// children need it: a child's link is where its parent's link leads by the
// same symbol. Missing children get that transition too, so scanning never
// backtracks: each byte read is one step. Nodes reached through other bytes
// are never scanned and keep their defaults.
void CodeTrie::linkForScanning() {
  links_.assign(nodes_.size(), ScanLinks{});
  std::vector<Node> suffix(nodes_.size(), kRoot);
  std::vector<Node> queue{kRoot};
  for (std::size_t head = 0; head < queue.size(); ++head) {
    const Node node = queue[head];
    for (int symbol = 0; symbol < 2; ++symbol) {
      const Node childNode = symbol == 0 ? nodes_[node].dot : nodes_[node].dash;
      const Node viaSuffix = node == kRoot ? kRoot : links_[suffix[node]].next[symbol];
      if (childNode == kNone) {
        links_[node].next[symbol] = viaSuffix;
        continue;
      }
      links_[node].next[symbol] = childNode;
      suffix[childNode] = viaSuffix;
      // viaSuffix is shallower than childNode, so its own link is already set.
      links_[childNode].endingSuffix = nodes_[viaSuffix].ends > 0 ? viaSuffix : links_[viaSuffix].endingSuffix;
      links_[childNode].depth = links_[node].depth + 1;
      queue.push_back(childNode);
    }
  }
}

void CodeTrie::Scanner::advance(char byte) {
  node_ = byte == '.' ? trie_.links_[node_].next[0] : byte == '-' ? trie_.links_[node_].next[1] : kRoot;
}

CodeTrie::Node CodeTrie::Scanner::longestEndingHere() const {
  return trie_.nodes_[node_].ends > 0 ? node_ : trie_.links_[node_].endingSuffix;
}

ItemsByNode::ItemsByNode(const std::vector<CodeTrie::Node>& nodeOf, std::size_t nodes) : begin_(nodes + 1, 0) {
  for (CodeTrie::Node node : nodeOf) ++begin_[node + 1];
  for (std::size_t node = 0; node < nodes; ++node) begin_[node + 1] += begin_[node];
  std::vector<std::uint32_t> filled(begin_.begin(), begin_.end() - 1);
  items_.resize(nodeOf.size());
  for (std::uint32_t item = 0; item < nodeOf.size(); ++item) items_[filled[nodeOf[item]]++] = item;
}
