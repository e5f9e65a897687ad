#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "lattice.hpp"

namespace {

// Every path into `node` from node 0, by score: the literal enumeration the
// ranking must agree with.
void allPaths(const Lattice& lattice, Lattice::NodeId node, float after, std::vector<float>& scores) {
  if (node == 0) {
    scores.push_back(after);
    return;
  }
  for (const Lattice::Arc& arc : lattice.arcsInto(node)) allPaths(lattice, arc.from, arc.step + after, scores);
}

// Sums a path's steps from node 0 on, as the search does.
float scoreAlong(const Lattice& lattice, const std::vector<std::uint32_t>& arcs) {
  float score = 0;
  for (std::uint32_t arc : arcs) score += lattice.arc(arc).step;
  return score;
}

// A random lattice of `count` nodes after node 0, each reached from one to
// four earlier nodes, with steps of few distinct values (so that ties occur).
Lattice randomLattice(std::mt19937& rng, std::size_t count) {
  Lattice lattice(0);
  for (std::size_t node = 1; node <= count; ++node) {
    std::vector<Lattice::Arc> arcs;
    const std::size_t arcCount = 1 + rng() % 4;
    for (std::size_t i = 0; i < arcCount; ++i)
      arcs.push_back({static_cast<Lattice::NodeId>(rng() % node), -static_cast<float>(rng() % 6) * 0.5f});
    lattice.add(static_cast<Vocabulary::Index>(node), node, arcs);
  }
  return lattice;
}

TEST(PathRanking, DrawsEveryPathInOrderOfScore) {
  std::mt19937 rng(2005);
  for (int round = 0; round < 300; ++round) {
    const Lattice lattice = randomLattice(rng, 1 + rng() % 9);
    const auto last = static_cast<Lattice::NodeId>(lattice.nodeCount() - 1);
    std::vector<float> expected;
    allPaths(lattice, last, 0.0f, expected);
    std::sort(expected.begin(), expected.end(), std::greater<>());

    PathRanking ranking(lattice);
    std::vector<std::vector<std::uint32_t>> drawn;
    for (std::size_t rank = 0;; ++rank) {
      const PathRanking::Step* path = ranking.path(last, rank);
      if (path == nullptr) break;
      drawn.push_back(ranking.arcsOf(last, rank));
      ASSERT_LT(rank, expected.size());
      EXPECT_FLOAT_EQ(path->score, expected[rank]) << "round " << round << " rank " << rank;
      EXPECT_FLOAT_EQ(scoreAlong(lattice, drawn.back()), path->score);
      EXPECT_EQ(lattice.arc(drawn.back().front()).from, 0u);
    }
    EXPECT_EQ(drawn.size(), expected.size()) << "round " << round;
    std::sort(drawn.begin(), drawn.end());
    EXPECT_EQ(std::adjacent_find(drawn.begin(), drawn.end()), drawn.end()) << "a path came twice";
  }
}

TEST(PathRanking, AsksEachNodeInAnyOrder) {
  // Ranks asked out of order, and of an inner node after a later one, give
  // the same paths as asked in order.
  std::mt19937 rng(3);
  const Lattice lattice = randomLattice(rng, 8);
  PathRanking inOrder(lattice);
  PathRanking mixed(lattice);
  for (Lattice::NodeId node = 8; node >= 1; --node) {
    for (std::size_t rank : {5u, 0u, 3u, 1u}) {
      const PathRanking::Step* a = mixed.path(node, rank);
      std::vector<std::uint32_t> mixedArcs;
      if (a != nullptr) mixedArcs = mixed.arcsOf(node, rank);
      for (std::size_t r = 0; r <= rank; ++r) inOrder.path(node, r);
      const PathRanking::Step* b = inOrder.path(node, rank);
      ASSERT_EQ(a == nullptr, b == nullptr);
      if (a != nullptr) {
        EXPECT_EQ(mixedArcs, inOrder.arcsOf(node, rank));
      }
    }
  }
}

}  // namespace
