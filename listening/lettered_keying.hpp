#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "alphabet.hpp"
#include "keying_model.hpp"

// A code as a tree of elements: node 0 the root (no element yet), each
// node's child by a dot and by a dash, and whether a character's code ends
// there.
class ElementTree {
 public:
  using Node = std::uint16_t;
  static constexpr Node kRoot = 0, kNone = UINT16_MAX;
  // Each character alike, or weighted by `weights` (by the alphabet's
  // index; how often each is sent, any positive scale).
  explicit ElementTree(const Alphabet& alphabet, const std::vector<double>& weights = {});
  // The international code's.
  static const ElementTree& international();

  std::size_t size() const { return child_.size(); }
  Node child(Node node, bool dash) const { return child_[node][dash]; }
  bool character(Node node) const { return character_[node]; }
  // One element keyed on: from `parent` to `child`.
  struct Step {
    Node parent, child;
  };
  // Every step by a dot (false) or a dash (true).
  const std::vector<Step>& steps(bool dash) const { return steps_[dash]; }
  // The node a node was reached from, and whether by a dash.
  Node parent(Node node) const { return parent_[node]; }
  bool reachedByDash(Node node) const { return reachedByDash_[node]; }
  // The nodes a letter goes on from (with a child), and those where a
  // character's code ends.
  const std::vector<Node>& continued() const { return continued_; }
  const std::vector<Node>& characterNodes() const { return characterNodes_; }
  // The characters' codes, counted once each.
  std::size_t characters() const { return characters_; }
  // Minus the log probability of the character whose code ends at `node`.
  double cost(Node node) const { return cost_[node]; }

 private:
  std::vector<std::array<Node, 2>> child_;
  std::vector<bool> character_;
  std::vector<double> cost_;
  std::size_t characters_ = 0;
  std::array<std::vector<Step>, 2> steps_;
  std::vector<Node> parent_, continued_, characterNodes_;
  std::vector<bool> reachedByDash_;
};

// The score of a keying read as characters: each mark a dot or a dash by
// its own law (KeyingModel::dotScore, dashScore) and its likelihood ratio,
// each space after a mark inside a letter, between letters, between words
// (innerScore, letterScore, wordScore) or idle, each character its cost; quiet before the first mark is
// idle, and the keying ends between characters or on a character's last
// mark. −infinity where the segments (their kinds set) spell no
// characters of `tree`.
double letteredScoreOf(const std::vector<KeyingSegment>& segments, const KeyingModel& model,
                       const KeyingEvidence& evidence, const ElementTree& tree);

// The keying of the highest letteredScoreOf, its segments' kinds set: the
// code's characters decoded with the key's states, so that an element the
// noise broke is read as one of a character that exists.
KeyingPath likeliestLetteredKeying(const KeyingModel& model, const KeyingEvidence& evidence,
                                   const ElementTree& tree = ElementTree::international());
