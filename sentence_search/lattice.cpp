#include "lattice.hpp"

#include <algorithm>
#include <stdexcept>
#include <utility>

Lattice::Lattice(std::size_t start) { nodes_.push_back({0, static_cast<std::uint32_t>(start), 0.0f, 0, 0}); }

Lattice::NodeId Lattice::add(Vocabulary::Index word, std::size_t end, std::span<const Arc> arcs) {
  if (nodes_.size() >= kNone || arcs_.size() + arcs.size() >= kNone)
    throw std::length_error("more partial sentences than the search can number");
  if (arcs.empty()) throw std::invalid_argument("a node of the lattice needs a way into it");
  float best = arcScore(arcs.front());
  for (const Arc& arc : arcs) best = std::max(best, arcScore(arc));
  nodes_.push_back({word, static_cast<std::uint32_t>(end), best, static_cast<std::uint32_t>(arcs_.size()),
                    static_cast<std::uint32_t>(arcs.size())});
  arcs_.insert(arcs_.end(), arcs.begin(), arcs.end());
  return static_cast<Lattice::NodeId>(nodes_.size() - 1);
}

namespace {

// Heap order: the better score on top; on a tie, the earlier arc, then the
// better rank, so that equal scores come out in the order the arcs were made.
bool drawnLater(const PathRanking::Step& a, const PathRanking::Step& b) {
  if (a.score != b.score) return a.score < b.score;
  return a.arc != b.arc ? a.arc > b.arc : a.rank > b.rank;
}

}  // namespace

PathRanking::Record& PathRanking::recordOf(Lattice::NodeId node) {
  if (recordOf_[node] == Lattice::kNone) {
    recordOf_[node] = static_cast<std::uint32_t>(records_.size());
    Record record;
    if (node == 0) {
      record.found.push_back({Lattice::kNone, 0, 0.0f});
      record.nextQueued = record.exhausted = true;
    } else {
      const Lattice::Node& here = lattice_.node(node);
      for (std::uint32_t i = 0; i < here.arcCount; ++i) {
        const Lattice::Arc& arc = lattice_.arc(here.arcsAt + i);
        record.candidates.push_back({here.arcsAt + i, 0, lattice_.arcScore(arc)});
      }
      std::make_heap(record.candidates.begin(), record.candidates.end(), drawnLater);
    }
    records_.push_back(std::move(record));
  }
  return records_[recordOf_[node]];
}

// The recursion of the published algorithm (a node's next path may need its
// source's next path first) runs on an explicit stack: a path can be as
// long as the signal.
void PathRanking::draw(Lattice::NodeId node, std::size_t rank) {
  std::vector<std::pair<Lattice::NodeId, std::size_t>> asked{{node, rank}};
  while (!asked.empty()) {
    const auto [here, wanted] = asked.back();
    Record* record = &recordOf(here);
    if (record->found.size() > wanted || record->exhausted) {
      asked.pop_back();
      continue;
    }
    if (!record->found.empty() && !record->nextQueued) {
      const Step last = record->found.back();
      const Lattice::Arc& arc = lattice_.arc(last.arc);
      const Record& source = recordOf(arc.from);
      record = &records_[recordOf_[here]];  // recordOf may have moved the records
      if (source.found.size() <= last.rank + 1 && !source.exhausted) {
        asked.emplace_back(arc.from, last.rank + 1);
        continue;
      }
      if (source.found.size() > last.rank + 1) {
        record->candidates.push_back({last.arc, last.rank + 1, source.found[last.rank + 1].score + arc.step});
        std::push_heap(record->candidates.begin(), record->candidates.end(), drawnLater);
      }
      record->nextQueued = true;
    }
    if (record->candidates.empty()) {
      record->exhausted = true;
      continue;
    }
    std::pop_heap(record->candidates.begin(), record->candidates.end(), drawnLater);
    record->found.push_back(record->candidates.back());
    record->candidates.pop_back();
    record->nextQueued = false;
  }
}

const PathRanking::Step* PathRanking::path(Lattice::NodeId node, std::size_t rank) {
  draw(node, rank);
  const Record& record = records_[recordOf_[node]];
  return rank < record.found.size() ? &record.found[rank] : nullptr;
}

std::vector<std::uint32_t> PathRanking::arcsOf(Lattice::NodeId node, std::size_t rank) {
  std::vector<std::uint32_t> arcs;
  // A source's best path may be known only by its score so far.
  for (Step step = *path(node, rank); step.arc != Lattice::kNone;) {
    arcs.push_back(step.arc);
    step = *path(lattice_.arc(step.arc).from, step.rank);
  }
  std::reverse(arcs.begin(), arcs.end());
  return arcs;
}
