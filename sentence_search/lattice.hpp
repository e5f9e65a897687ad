#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "vocabulary.hpp"

// What a search leaves behind: a graph of the states it kept. A node is a
// state (where a word ends, with the words the model looks back on); an arc
// is one way into it: its last word after an earlier node, with the score
// that step adds. Node 0 is where the search started. A path from node 0 is
// a partial sentence, scored by the sum of its arcs' steps; a node knows the
// best such score. The n best paths into any node are drawn from it in
// order, lazily (see PathRanking).
class Lattice {
 public:
  using NodeId = std::uint32_t;
  static constexpr std::uint32_t kNone = UINT32_MAX;

  struct Arc {
    NodeId from;
    float step;
    std::uint32_t slipsAt = kNone;  // the slips the word assumes, in the caller's list
    std::uint32_t slipCount = 0;
  };
  struct Node {
    Vocabulary::Index word;  // the last word of every path into it
    std::uint32_t end;       // where that word ends on the signal
    float best;              // the best score of a path into it
    std::uint32_t arcsAt;
    std::uint32_t arcCount;
  };

  // Node 0: no arcs, best score 0, ending at `start`.
  explicit Lattice(std::size_t start);

  // A new node reached by `arcs` (at least one, each from an existing node).
  // Throws std::invalid_argument when there is none, std::length_error when
  // the nodes or arcs outgrow their numbering.
  NodeId add(Vocabulary::Index word, std::size_t end, std::span<const Arc> arcs);

  const Node& node(NodeId id) const { return nodes_[id]; }
  std::span<const Arc> arcsInto(NodeId id) const {
    return std::span<const Arc>(arcs_).subspan(nodes_[id].arcsAt, nodes_[id].arcCount);
  }
  const Arc& arc(std::uint32_t index) const { return arcs_[index]; }
  float arcScore(const Arc& arc) const { return nodes_[arc.from].best + arc.step; }
  std::size_t nodeCount() const { return nodes_.size(); }

 private:
  std::vector<Node> nodes_;
  std::vector<Arc> arcs_;
};

// The paths into the nodes of a lattice, best first: lazy k-best extraction
// (Huang and Chiang, "Better k-best parsing", 2005, algorithm 3).
//
// Why it is right: the k-th best path into a node v ends with some arc
// (u -> v) and is that arc after one of u's paths; with the arc fixed, a
// better path into u gives a better path into v, so it is the arc after u's
// j-th best for some j. The candidates for v's next path are therefore, for
// every arc, its first path not yet taken: the arc after u's best at first,
// and once (arc, j) is taken, (arc, j + 1). A heap of these per node yields
// v's paths in order; u's (j + 1)-th path is drawn only when (arc, j) is
// taken, so the work done is about the paths asked for, each costing a log
// of the node's arcs, plus one visit of each node's arcs the first time the
// node is asked. Different arcs or different paths into u give different
// paths, so no path comes twice.
class PathRanking {
 public:
  // One step of a path: the arc it takes into a node, and which of the arc's
  // source node's paths comes before it (its rank, 0 for the best).
  struct Step {
    std::uint32_t arc;  // Lattice::kNone for node 0's only path
    std::uint32_t rank;
    float score;
  };

  explicit PathRanking(const Lattice& lattice) : lattice_(lattice), recordOf_(lattice.nodeCount(), Lattice::kNone) {}

  // The `rank`-th best path into `node` (0 for the best), or null when it has
  // fewer paths. Valid until the next call.
  const Step* path(Lattice::NodeId node, std::size_t rank);

  // The arcs of that path, from node 0 on (call only when path() found it).
  std::vector<std::uint32_t> arcsOf(Lattice::NodeId node, std::size_t rank);

 private:
  struct Record {
    std::vector<Step> found;       // the node's best paths so far, in order
    std::vector<Step> candidates;  // a heap
    bool nextQueued = false;       // the successor of found.back() is among the candidates (or has none)
    bool exhausted = false;
  };
  Record& recordOf(Lattice::NodeId node);
  // Draws paths into `node` until it has more than `rank` of them or no more.
  void draw(Lattice::NodeId node, std::size_t rank);

  const Lattice& lattice_;
  std::vector<std::uint32_t> recordOf_;  // by node, into records_
  std::vector<Record> records_;
};
