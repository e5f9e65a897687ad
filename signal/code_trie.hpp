#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <vector>

// Codes in a trie, one node per distinct prefix; what hangs at a node (words,
// entries, letters) is the owner's, indexed by node. Dots and dashes, nearly
// every byte of a real code, have direct links; any other byte (a code list
// may hold anything) goes through a side table.
class CodeTrie {
 public:
  using Node = std::uint32_t;
  static constexpr Node kRoot = 0;
  static constexpr Node kNone = UINT32_MAX;

  // The node of `code`, made with its prefixes when missing; counts one
  // more code ending there. Throws std::length_error past 2^32 - 1 nodes.
  Node insert(std::string_view code);

  std::size_t size() const { return nodes_.size(); }
  // How many inserted codes end at `node` (the same code inserted twice counts twice).
  std::uint32_t ends(Node node) const { return nodes_[node].ends; }
  // Where `byte` leads from `node`, or kNone.
  Node child(Node node, char byte) const;

  // Calls `visit(length, node)` for every node on the path of `morse` from
  // `pos`, shortest first (the root left out), until the path leaves the trie.
  template <typename Visit>
  void forEachPrefix(std::string_view morse, std::size_t pos, Visit visit) const {
    Node node = kRoot;
    for (std::size_t at = pos; at < morse.size(); ++at) {
      node = child(node, morse[at]);
      if (node == kNone) return;
      visit(at + 1 - pos, node);
    }
  }

  // Prepares scanning for the inserted codes made of dots and dashes (see
  // Scanner); call again after inserting more.
  void linkForScanning();
  // The length of the code that leads to `node`, once linked for scanning.
  std::uint32_t depth(Node node) const { return links_[node].depth; }

  // Reads a signal one byte at a time and tells, after each, the inserted
  // codes that end there: every occurrence in time linear in the signal and
  // the occurrences, however long the codes (Aho-Corasick). A byte other
  // than a dot or a dash starts afresh, as no scanned code spans it.
  class Scanner {
   public:
    // The trie must outlive the scanner and stay linked meanwhile.
    explicit Scanner(const CodeTrie& trie) : trie_(trie) {}
    void advance(char byte);
    // The longest inserted code ending at the last byte read (kNone: none);
    // then each shorter one, by nextShorter.
    Node longestEndingHere() const;
    Node nextShorter(Node node) const { return trie_.links_[node].endingSuffix; }
    // The length of the longest code prefix that ends at the last byte read:
    // no code ending later starts further back than that.
    std::size_t reach() const { return trie_.depth(node_); }

   private:
    const CodeTrie& trie_;
    Node node_ = kRoot;
  };

 private:
  struct NodeLinks {
    Node dot = kNone;
    Node dash = kNone;
    std::uint32_t ends = 0;
  };
  // For scanning: where a dot or a dash leads from a node (the longest code
  // prefix that is a suffix of what was read), the nearest shorter suffix
  // node where a code ends (kNone: none), and the node's depth.
  struct ScanLinks {
    Node next[2] = {kRoot, kRoot};
    Node endingSuffix = kNone;
    std::uint32_t depth = 0;
  };

  static std::uint64_t otherKey(Node node, char byte) {
    return (std::uint64_t{node} << 8) | static_cast<unsigned char>(byte);
  }

  std::vector<NodeLinks> nodes_{NodeLinks{}};
  std::unordered_map<std::uint64_t, Node> other_;
  std::vector<ScanLinks> links_;
};

// Items numbered from 0 grouped by the trie node of their code, in item
// order within a node: a counting sort, linear in the items and the nodes.
class ItemsByNode {
 public:
  ItemsByNode() = default;
  // `nodeOf[i]` is item i's node, each below `nodes`.
  ItemsByNode(const std::vector<CodeTrie::Node>& nodeOf, std::size_t nodes);
  const std::uint32_t* begin(CodeTrie::Node node) const { return items_.data() + begin_[node]; }
  const std::uint32_t* end(CodeTrie::Node node) const { return items_.data() + begin_[node + 1]; }
  bool empty(CodeTrie::Node node) const { return begin_[node + 1] == begin_[node]; }

 private:
  std::vector<std::uint32_t> begin_;  // node n's items are items_[begin_[n], begin_[n + 1])
  std::vector<std::uint32_t> items_;
};
