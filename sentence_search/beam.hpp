#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <vector>

// Keeps of `items` at most `cap` of each count of slips (`slipsOf(item)`),
// the best by `bestOf(item)`; the order of what is kept is not kept.
template <typename Item, typename Slips, typename Best>
void keepBestOfEachCount(std::vector<Item>& items, std::size_t cap, Slips slipsOf, Best bestOf) {
  const auto better = [&](const Item& a, const Item& b) { return bestOf(a) > bestOf(b); };
  const bool oneCount = std::all_of(items.begin(), items.end(),
                                    [&](const Item& item) { return slipsOf(item) == slipsOf(items.front()); });
  if (oneCount) {
    if (items.size() > cap) {
      std::nth_element(items.begin(), items.begin() + static_cast<std::ptrdiff_t>(cap), items.end(), better);
      items.resize(cap);
    }
    return;
  }
  std::sort(items.begin(), items.end(), [&](const Item& a, const Item& b) {
    return slipsOf(a) != slipsOf(b) ? slipsOf(a) < slipsOf(b) : better(a, b);
  });
  std::size_t kept = 0;
  for (std::size_t i = 0, inCount = 0; i < items.size(); ++i) {
    inCount = i > 0 && slipsOf(items[i]) == slipsOf(items[i - 1]) ? inCount + 1 : 0;
    if (inCount >= cap) continue;
    if (kept != i) items[kept] = std::move(items[i]);
    ++kept;
  }
  items.resize(kept);
}

// The one rule by which a position of the search keeps partial sentences,
// the same for every count of slips assumed: a partial sentence more than
// `width` nats behind the n-th best one with as many slips at its position
// is dropped, and of the states left at most `cap` go on for each count.
//
// Why per count of slips: a sentence that repairs a slip pays for it at
// once, and would otherwise lose its place to unrepaired ones that fail
// only later. Why the n-th best and not the best: the n sentences wanted
// pass through partial sentences at least as good as it, so one `width`
// behind it could only win back the gap in the rest of the signal.
//
// The n-th best is told from the scores noted so far, so the floor only
// rises as more arrive: a partial sentence below it can be dropped as soon
// as it comes. Scores noted must belong to distinct partial sentences (else
// the n-th best comes out too high and the beam drops what it should keep);
// too few noted only makes the floor lower and keeps more.
class PositionBeam {
 public:
  PositionBeam(std::size_t n, float width) : n_(std::max<std::size_t>(n, 1)), width_(width) {}

  // The lowest score a partial sentence with `slips` slips may have and be kept.
  float floor(std::uint32_t slips) const {
    if (slips >= best_.size() || best_[slips].size() < n_) return -std::numeric_limits<float>::infinity();
    return best_[slips].front() - width_;
  }

  // Notes the score of a partial sentence with `slips` slips.
  void note(std::uint32_t slips, float score) {
    if (best_.size() <= slips) best_.resize(slips + 1);
    std::vector<float>& heap = best_[slips];  // the n best so far, a min-heap
    if (heap.size() < n_) {
      heap.push_back(score);
      std::push_heap(heap.begin(), heap.end(), std::greater<>());
    } else if (score > heap.front()) {
      std::pop_heap(heap.begin(), heap.end(), std::greater<>());
      heap.back() = score;
      std::push_heap(heap.begin(), heap.end(), std::greater<>());
    }
  }

  void clear() { best_.clear(); }

  // Keeps of `states` those at or above their floor, and of each count of
  // slips at most `cap`, the best; the order of what is kept is not kept.
  // `slipsOf(state)` and `bestOf(state)` read a state.
  template <typename State, typename Slips, typename Best>
  void keep(std::vector<State>& states, std::size_t cap, Slips slipsOf, Best bestOf) const {
    std::erase_if(states, [&](const State& state) { return bestOf(state) < floor(slipsOf(state)); });
    keepBestOfEachCount(states, cap, slipsOf, bestOf);
  }

 private:
  std::size_t n_;
  float width_;
  std::vector<std::vector<float>> best_;  // by count of slips
};
