#include "shortest_decoding.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "alphabet.hpp"
#include "signal.hpp"

namespace {

// The letters whose code matches at one position, in letter order: at most
// four, one per code length.
struct Choices {
  std::array<char, 4> letter;
  std::array<std::uint8_t, 4> length;
  std::uint8_t count = 0;
};

bool isPureSignal(std::string_view morse) {
  return std::all_of(morse.begin(), morse.end(), [](char c) { return c == '.' || c == '-'; });
}

// Every position of a signal of dots and dashes has a choice, since e is "."
// and t is "-"; the search below relies on it (every position has a decoding
// of the rest, so every walk it starts can finish), and this checks it.
std::vector<Choices> choicesAlong(std::string_view morse) {
  std::vector<Choices> all(morse.size());
  for (std::size_t p = 0; p < morse.size(); ++p) {
    Choices& here = all[p];
    for (const MorseCharacter& entry : Alphabet::letters().characters()) {
      if (!codeMatchesAt(morse, entry.code, p)) continue;
      here.letter[here.count] = entry.text[0];
      here.length[here.count] = static_cast<std::uint8_t>(entry.code.size());
      ++here.count;
    }
    if (here.count == 0) throw std::logic_error("no letter matches a position of a dot-dash signal");
  }
  return all;
}

// Positions are 32-bit: a decodable signal must be shorter than the initial bound.
std::size_t checkedLength(std::string_view morse) {
  if (morse.size() >= static_cast<std::size_t>(kInitialShortLen))
    throw std::length_error("the signal is longer than 2147483646 symbols");
  return morse.size();
}

// Why the reports can be built one from the other.
//
// The literal search tries letters in letter order depth first, so it meets
// complete decodings in letter order, and it cuts a branch only once it is as
// long as the best decoding so far, which never removes a shorter one. So
// every decoding met before report k is at least as long as report k-1, hence
// longer than report k, and report k+1 is simply the first decoding in letter
// order among all those shorter than report k. With best[p], the fewest letters
// that spell the signal from p on, that first decoding under a bound is built
// greedily: at each position take the first letter after which the rest can
// still be spelt within the bound.
//
// Tight indices. Index i of the current decoding (L letters, letter i starting
// at at[i], at[L] the end) is tight when i + best[at[i]] == L: from there on it
// spends no letter beyond the fewest. If i is tight so is i + 1, because
// best[at[i]] <= 1 + best[at[i+1]] <= 1 + (L - i - 1); and L is tight. So the
// tight indices form a suffix [t, L], and a binary search finds t. The next
// report (bound L) keeps letters [0, t-1): at i < t-1 the letter kept was the
// first that fit a larger bound, the earlier ones fit L neither, and it still
// fits L since i + 1 is not tight. At t-1 it no longer fits (t is tight), so
// the greedy walk starts there with a later letter. With t = 0 nothing shorter
// exists and the search ends.
//
// Rejoining. The suffix from a tight index j is the first fewest-letter
// spelling of the rest in letter order: an earlier one would make a decoding
// of the same length L before the current one in letter order, and the
// current one is the first of its bound. Following it means taking, at each
// position, the first letter of excess 0 (excess: how many letters more than
// best[p] the choice costs); call that the tight walk from p. The greedy walk
// at p may still spend `spare letters` = bound - 1 - used - best[p] beyond the
// fewest; it deviates from the tight walk only where an earlier letter's
// excess fits them. spare_[p] is the least excess of such an earlier letter
// anywhere along the tight walk from p, so with fewer spare letters than that,
// the greedy walk is the tight walk: once the new walk stands where the current
// decoding has an index (necessarily tight, being past t-1), it rejoins it. At
// the end of the signal spare_ is unbounded, so every walk rejoins.
class Improvements {
 public:
  explicit Improvements(std::string_view morse)
      : n_(checkedLength(morse)), choices_(choicesAlong(morse)), best_(n_ + 1), spare_(n_ + 1) {
    fillBest();
    fillSpare();
  }

  std::string run(const ImprovementSink& report) {
    firstDecoding();
    report(kInitialShortLen, letters_);
    for (std::size_t tight = firstTightIndex(); tight > 0; tight = firstTightIndex()) {
      const std::size_t previousLength = letters_.size();
      improveFrom(tight - 1);
      report(static_cast<std::int32_t>(previousLength), letters_);
    }
    return letters_;
  }

 private:
  // best_[p]: the fewest letters that spell the signal from p to its end.
  void fillBest() {
    best_[n_] = 0;
    for (std::size_t p = n_; p-- > 0;) {
      std::int32_t fewest = kInitialShortLen;
      const Choices& here = choices_[p];
      for (unsigned k = 0; k < here.count; ++k)
        fewest = std::min(fewest, 1 + best_[p + here.length[k]]);
      best_[p] = fewest;
    }
  }

  // The extra letters a choice costs over the fewest possible from p.
  std::int32_t excess(std::size_t p, unsigned k) const {
    return 1 + best_[p + choices_[p].length[k]] - best_[p];
  }

  // spare_[p]: the least excess of a letter that comes before the tight
  // walk's letter, anywhere along the tight walk from p (see above).
  void fillSpare() {
    spare_[n_] = kInitialShortLen;
    for (std::size_t p = n_; p-- > 0;) {
      std::int32_t cheapestEarlier = kInitialShortLen;
      unsigned k = 0;
      for (; excess(p, k) != 0; ++k) cheapestEarlier = std::min(cheapestEarlier, excess(p, k));
      spare_[p] = std::min(cheapestEarlier, spare_[p + choices_[p].length[k]]);
    }
  }

  // The first letter at p, in letter order, that still lets a decoding with
  // `used` letters so far stay shorter than `bound`. One exists: every walk
  // only steps where the rest can still be spelt within the bound.
  unsigned greedyChoice(std::size_t p, std::size_t used, std::int64_t bound) const {
    const Choices& here = choices_[p];
    unsigned k = 0;
    while (static_cast<std::int64_t>(used) + 1 + best_[p + here.length[k]] >= bound) ++k;
    return k;
  }

  void firstDecoding() {
    for (std::size_t p = 0; p < n_;) {
      const unsigned k = greedyChoice(p, letters_.size(), kInitialShortLen);
      letters_.push_back(choices_[p].letter[k]);
      at_.push_back(static_cast<std::uint32_t>(p));
      p += choices_[p].length[k];
    }
    at_.push_back(static_cast<std::uint32_t>(n_));
  }

  // The first index from which the current decoding spends no letter beyond
  // the fewest possible. Everything before it survives a lower bound.
  std::size_t firstTightIndex() const {
    const std::size_t length = letters_.size();
    std::size_t low = 0;
    std::size_t high = length;
    while (low < high) {
      const std::size_t mid = low + (high - low) / 2;
      if (mid + static_cast<std::size_t>(best_[at_[mid]]) >= length)
        high = mid;
      else
        low = mid + 1;
    }
    return low;
  }

  // Replaces the current decoding by the first shorter one in letter order: it
  // keeps the letters before `from`, walks greedily from there, and rejoins the
  // current decoding where both are at the same position and the rest of both
  // is the tight walk.
  void improveFrom(std::size_t from) {
    const std::int64_t bound = static_cast<std::int64_t>(letters_.size());
    tailLetters_.clear();
    tailAt_.clear();
    std::size_t p = at_[from];
    std::size_t used = from;
    std::size_t rejoin = from + 1;
    for (;;) {
      const unsigned k = greedyChoice(p, used, bound);
      tailLetters_.push_back(choices_[p].letter[k]);
      tailAt_.push_back(static_cast<std::uint32_t>(p));
      p += choices_[p].length[k];
      ++used;
      while (at_[rejoin] < p) ++rejoin;
      if (at_[rejoin] == p && bound - 1 - static_cast<std::int64_t>(used) - best_[p] < spare_[p])
        break;
    }
    splice(from, rejoin);
  }

  // letters_[from, rejoin) becomes the tail; at_ follows.
  void splice(std::size_t from, std::size_t rejoin) {
    letters_.replace(from, rejoin - from, tailLetters_);
    const auto at = at_.begin();
    at_.insert(at_.erase(at + static_cast<std::ptrdiff_t>(from), at + static_cast<std::ptrdiff_t>(rejoin)),
               tailAt_.begin(), tailAt_.end());
  }

  std::size_t n_;
  std::vector<Choices> choices_;
  std::vector<std::int32_t> best_;
  std::vector<std::int32_t> spare_;
  std::string letters_;             // the current decoding
  std::vector<std::uint32_t> at_;   // at_[i]: where letter i starts; at_[size] = end of signal
  std::string tailLetters_;
  std::vector<std::uint32_t> tailAt_;
};

}  // namespace

std::string shortestDecoding(std::string_view morse, const ImprovementSink& report) {
  if (!isPureSignal(morse)) return {};
  return Improvements(morse).run(report);
}
