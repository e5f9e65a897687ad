// The spliced search for the shortest decoding against the literal
// exhaustive one: depth first over a..z, pruned at the best length so far.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "alphabet.hpp"
#include "literal_searches.hpp"
#include "search_harness.hpp"
#include "shortest_decoding.hpp"
#include "test_support.hpp"

namespace {

using literal::ExhaustiveSearch;
using literal::Outcome;
using literal::Reports;
using harness::spliced;

TEST(ShortestDecoding, KnownSignals) {
  EXPECT_EQ(spliced("...").reports, (Reports{{2147483647, "eee"}, {3, "ei"}, {2, "s"}}));
  EXPECT_EQ(spliced("...---...").reports,
            (Reports{{2147483647, "eeagee"}, {6, "eeagi"}, {5, "eejs"}, {4, "ijs"}}));
  EXPECT_EQ(spliced("--.-").shortMsg, "q");
  EXPECT_EQ(spliced("").reports, (Reports{{2147483647, ""}}));
  EXPECT_EQ(spliced(".x."), Outcome{});
}

TEST(ShortestDecoding, MatchesTheExhaustiveSearchOnRandomSignals) {
  std::mt19937 rng(424242);
  const std::string symbols = "..--.-";
  for (int round = 0; round < 5000; ++round) {
    std::string morse;
    const std::size_t length = rng() % 25;
    for (std::size_t i = 0; i < length; ++i) morse += symbols[rng() % symbols.size()];
    if (round % 10 == 0 && length > 0) morse[rng() % length] = "x\0/ "[rng() % 4];
    ASSERT_EQ(spliced(morse), ExhaustiveSearch(morse).run()) << "signal " << morse;
  }
}

TEST(ShortestDecoding, LongSignalOfOneSymbolEndsAtTheFewestLetters) {
  // Dots only: e..e first, then each report one letter shorter, down to h..h.
  const std::string morse(400, '.');
  const Outcome out = spliced(morse);
  ASSERT_FALSE(out.reports.empty());
  EXPECT_EQ(out.reports.front().second, std::string(400, 'e'));
  EXPECT_EQ(out.shortMsg, std::string(100, 'h'));
  for (std::size_t i = 1; i < out.reports.size(); ++i)
    EXPECT_EQ(out.reports[i].first, static_cast<std::int32_t>(out.reports[i - 1].second.size()));
}

// The fewest letters that spell `morse`, counted forwards from the start:
// independent of the search, which counts backwards from the end.
std::size_t fewestLetters(const std::string& morse) {
  const std::size_t none = morse.size() + 1;
  std::vector<std::size_t> fewest(morse.size() + 1, none);
  fewest[0] = 0;
  for (std::size_t p = 0; p < morse.size(); ++p) {
    if (fewest[p] == none) continue;
    for (const MorseCharacter& entry : Alphabet::letters().characters())
      if (morse.compare(p, entry.code.size(), entry.code) == 0)
        fewest[p + entry.code.size()] = std::min(fewest[p + entry.code.size()], fewest[p] + 1);
  }
  return fewest[morse.size()];
}


// Beyond the exhaustive search's reach: every report spells the signal and is
// shorter than the one before, each report's bound is the length before it,
// and the last has the fewest letters.
TEST(ShortestDecoding, LongRandomSignalsEndAtTheFewestLetters) {
  std::mt19937 rng(9090);
  for (int round = 0; round < 40; ++round) {
    const std::size_t length = 100 + rng() % 2901;
    const std::string morse = randomSignal(rng, length);
    SCOPED_TRACE(length);
    const Outcome out = spliced(morse);
    ASSERT_FALSE(out.reports.empty());
    std::int32_t bound = 2147483647;
    for (const auto& [previousBound, decoding] : out.reports) {
      EXPECT_EQ(previousBound, bound);
      EXPECT_LT(static_cast<std::int64_t>(decoding.size()), bound);
      EXPECT_EQ(codeOf(decoding), morse);
      bound = static_cast<std::int32_t>(decoding.size());
    }
    EXPECT_EQ(out.shortMsg, out.reports.back().second);
    EXPECT_EQ(out.shortMsg.size(), fewestLetters(morse));
  }
}

TEST(ShortestDecoding, SignalWithAnotherByteEndsAtOnce) {
  std::string morse(1000000, '.');
  morse += 'x';
  EXPECT_EQ(spliced(morse), Outcome{});
}

}  // namespace
