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
  // The characters' codes, counted once each.
  std::size_t characters() const { return characters_; }
  // Minus the log probability of the character whose code ends at `node`.
  double cost(Node node) const { return cost_[node]; }

 private:
  std::vector<std::array<Node, 2>> child_;
  std::vector<bool> character_;
  std::vector<double> cost_;
  std::size_t characters_ = 0;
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
