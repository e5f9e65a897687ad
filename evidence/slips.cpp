#include "slips.hpp"

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <unordered_map>

float SlipCosts::of(SlipKind kind, std::size_t at) const {
  switch (kind) {
    case SlipKind::flipped: return flipCost(at);
    case SlipKind::dropped: return dropped;
    case SlipKind::added: return addCost(at);
    case SlipKind::gap: return gap;
  }
  return gap;
}

SlipCosts SlipCosts::forLength(std::size_t symbols) const {
  SlipCosts scaled = *this;
  const float length = std::max(static_cast<float>(symbols), kTypicalLength / 4);
  const float more = growth * std::log(length / kTypicalLength);
  for (float* cost : {&scaled.flipped, &scaled.dropped, &scaled.added, &scaled.gap}) *cost = std::max(0.0f, *cost + more);
  return scaled;
}

namespace {

// A depth-first walk of the trie along the signal that may, while slips
// are left, take a symbol other than the signal's (flipped), take a symbol
// the signal lacks (dropped) or skip a signal symbol (added). A dropped
// symbol right after an added one, or the other way round, is a flip or
// nothing at all, so those pairs are not tried, but for one: where a
// symbol's own flip costs more than a drop and an add (a recording sure of
// its mark), the drop then the add is the cheaper way to that flip.
class NearCodeWalk {
 public:
  NearCodeWalk(const CodeTrie& trie, std::string_view morse, std::size_t pos, std::size_t maxSlips,
               const SlipCosts& costs, bool mayStartWithAdded, std::vector<NearCode>& out, std::vector<Slip>& slips)
      : trie_(trie), morse_(morse), pos_(pos), maxSlips_(maxSlips), costs_(costs),
        mayStartWithAdded_(mayStartWithAdded), out_(out), slips_(slips) {}

  // Depth first, on a stack of its own (a code may be as long as a word
  // list's longest word): from each step, first the code's symbol as the
  // signal has it, then a flip, an added symbol and a dropped dot or dash,
  // in that order.
  void walk() {
    stack_.push_back({CodeTrie::kRoot, pos_, 0, maxSlips_, 0.0f, std::nullopt, 0, std::nullopt});
    while (!stack_.empty()) {
      const Step step = stack_.back();
      stack_.pop_back();
      path_.resize(step.pathBefore);
      if (step.slip) path_.push_back(*step.slip);
      visit(step);
    }
  }

 private:
  // A point of the walk: a node of the trie reached at a signal position,
  // and the slip that led there (on top of the first `pathBefore` of the path).
  struct Step {
    CodeTrie::Node node;
    std::size_t at;
    std::uint32_t depth;
    std::size_t slipsLeft;
    float cost;
    std::optional<SlipKind> last;
    std::size_t pathBefore;
    std::optional<Slip> slip;
  };

  void visit(const Step& step) {
    const auto& [node, at, depth, slipsLeft, cost, last, pathBefore, slip] = step;
    if (at > pos_ && trie_.ends(node) > 0) record(node, at, cost);
    // Pushed in the order above, then turned round, so they are taken in that order.
    const std::size_t mark = stack_.size();
    if (at < morse_.size())
      if (const CodeTrie::Node next = trie_.child(node, morse_[at]); next != CodeTrie::kNone)
        stack_.push_back({next, at + 1, depth + 1, slipsLeft, cost, std::nullopt, path_.size(), std::nullopt});
    if (slipsLeft > 0) {
      if (at < morse_.size()) {
        const char flip = morse_[at] == '.' ? '-' : '.';
        if (const CodeTrie::Node next = trie_.child(node, flip); next != CodeTrie::kNone)
          slipped(next, at + 1, depth + 1, slipsLeft, cost, {uint(at), depth, SlipKind::flipped, flip});
        if ((last != SlipKind::dropped || dropAndAddBeatFlip(at)) && (at > pos_ || mayStartWithAdded_))
          slipped(node, at + 1, depth, slipsLeft, cost, {uint(at), depth, SlipKind::added, morse_[at]});
      }
      if (last != SlipKind::added)
        for (const char symbol : {'.', '-'})
          if (const CodeTrie::Node next = trie_.child(node, symbol); next != CodeTrie::kNone)
            slipped(next, at, depth + 1, slipsLeft, cost, {uint(at), depth, SlipKind::dropped, symbol});
    }
    std::reverse(stack_.begin() + static_cast<std::ptrdiff_t>(mark), stack_.end());
  }

  static std::uint32_t uint(std::size_t at) { return static_cast<std::uint32_t>(at); }

  // After a symbol dropped before `at`: adding the signal's symbol at `at`
  // makes a flip, cheaper so than the flip itself.
  bool dropAndAddBeatFlip(std::size_t at) const {
    return path_.back().symbol != morse_[at] && costs_.dropped + costs_.addCost(at) < costs_.flipCost(at);
  }

  void slipped(CodeTrie::Node next, std::size_t at, std::uint32_t depth, std::size_t slipsLeft, float cost,
               Slip slip) {
    const float slipCost = costs_.of(slip.kind, slip.at);
    if (std::isinf(slipCost)) return;  // a slip ruled out
    stack_.push_back({next, at, depth, slipsLeft - 1, cost + slipCost, slip.kind, path_.size(), slip});
  }

  // Keeps the cheapest way to each code and end for each count of slips,
  // unless as few slips or fewer already reach it as cheaply.
  void record(CodeTrie::Node node, std::size_t end, float cost) {
    const auto key = [&](std::size_t slips) { return Reached{node, end, slips}; };
    for (std::size_t fewer = 0; fewer <= path_.size(); ++fewer)
      if (const auto found = seen_.find(key(fewer)); found != seen_.end() && out_[found->second].cost <= cost) return;
    const NearCode code{node, uint(end), cost, uint(slips_.size()), uint(path_.size())};
    slips_.insert(slips_.end(), path_.begin(), path_.end());
    const auto [found, fresh] = seen_.try_emplace(key(path_.size()), out_.size());
    if (fresh)
      out_.push_back(code);
    else
      out_[found->second] = code;
  }

  const CodeTrie& trie_;
  std::string_view morse_;
  std::size_t pos_;
  std::size_t maxSlips_;
  const SlipCosts& costs_;
  bool mayStartWithAdded_;
  std::vector<NearCode>& out_;
  std::vector<Slip>& slips_;
  std::vector<Slip> path_;
  std::vector<Step> stack_;
  // A code reached at an end with a count of slips.
  struct Reached {
    CodeTrie::Node node;
    std::size_t end;
    std::size_t slips;
    bool operator==(const Reached&) const = default;
  };
  struct ReachedHash {
    std::size_t operator()(const Reached& r) const {
      return std::hash<std::uint64_t>()((std::uint64_t{r.node} * 0x9e3779b97f4a7c15ULL) ^ (r.end << 3) ^ r.slips);
    }
  };
  std::unordered_map<Reached, std::size_t, ReachedHash> seen_;  // -> index in out_
};

}  // namespace

void findNearCodes(const CodeTrie& trie, std::string_view morse, std::size_t pos, std::size_t maxSlips,
                   const SlipCosts& costs, bool mayStartWithAdded, std::vector<NearCode>& out,
                   std::vector<Slip>& slips) {
  out.clear();
  slips.clear();
  NearCodeWalk(trie, morse, pos, maxSlips, costs, mayStartWithAdded, out, slips).walk();
}
