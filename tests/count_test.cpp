// The counting passes against a literal recursive counter that tries every
// entry (or letter) at every position.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "decoding_count.hpp"
#include "dictionary_text.hpp"
#include "alphabet.hpp"
#include "spelling_count.hpp"
#include "test_support.hpp"

namespace {

// Counts decodings by trying each code at each position; entries with an empty
// code are left out (the caller handles them). Small inputs only.
std::uint64_t literalCount(const std::string& morse, const std::vector<std::string>& codes,
                           std::size_t pos = 0) {
  // Reaching the end exactly counts as one decoding, so an empty signal has 1 even when there are
  // no codes at all.
  if (pos == morse.size()) return 1;
  std::uint64_t ways = 0;
  for (const std::string& code : codes) {
    // compare clamps the length to the symbols that are left, so a code running past the end
    // already compares unequal; the bound check says the same thing explicitly.
    if (!code.empty() && morse.compare(pos, code.size(), code) == 0 && pos + code.size() <= morse.size())
      ways += literalCount(morse, codes, pos + code.size());
  }
  return ways;
}

std::vector<std::string> letterCodes() {
  std::vector<std::string> codes;
  // One code for each character of the letters alphabet, in that alphabet's order, for the literal
  // counter to try at each position.
  for (const MorseCharacter& letter : Alphabet::letters().characters()) codes.emplace_back(letter.code);
  return codes;
}

TEST(SpellingCount, KnownSignals) {
  // The empty signal has one spelling, the empty one; ".." is "ee" or "i", which is 2; a byte that
  // is in no code, 'x' or NUL, gives 0.
  EXPECT_EQ(countSpellings(""), 1);
  EXPECT_EQ(countSpellings("."), 1);
  EXPECT_EQ(countSpellings(".."), 2);
  EXPECT_EQ(countSpellings("...---..."), 192);
  EXPECT_EQ(countSpellings(".x."), 0);
  EXPECT_EQ(countSpellings(std::string(1, '\0')), 0);
}

TEST(SpellingCount, MatchesTheLiteralCounterOnRandomSignals) {
  std::mt19937 rng(1111);
  const std::vector<std::string> codes = letterCodes();
  for (int round = 0; round < 400; ++round) {
    // Signals of 0 to 17 symbols, short enough for the exponential literal counter to finish.
    std::string morse = randomSignal(rng, rng() % 18, ".-");
    // Every tenth round that has a non-empty signal gets one 'x', so the two counters are also
    // compared where the answer is 0.
    if (round % 10 == 0 && !morse.empty()) morse[rng() % morse.size()] = 'x';
    ASSERT_EQ(countSpellings(morse), literalCount(morse, codes)) << morse;
  }
}

TEST(SpellingCount, GrowsPastSixtyFourBits) {
  // Every run of dots of length n has as many spellings as compositions of n
  // into parts 1..4 (e, i, s, h): a tetranacci number.
  std::vector<ExactCount> tetranacci{1, 1, 2, 4};
  // Seeded with 1, 1, 2, 4 for lengths 0 to 3; for example, length 4 is 4 + 2 + 1 + 1 = 8, the
  // last 1 being "h" alone.
  for (std::size_t n = 4; n <= 400; ++n)
    tetranacci.push_back(tetranacci[n - 1] + tetranacci[n - 2] + tetranacci[n - 3] + tetranacci[n - 4]);
  EXPECT_EQ(countSpellings(std::string(400, '.')), tetranacci[400]);
  // mpz_sizeinbase in base 2 gives the bit length, so a result wider than 64 bits proves the count
  // cannot fit in a uint64_t.
  EXPECT_GT(mpz_sizeinbase(tetranacci[400].get_mpz_t(), 2), 64u);
}

struct CountCase {
  const char* name;
  std::string words;
  std::string codes;
  std::string morse;
  long expected;
};

class DecodingCountCase : public testing::TestWithParam<CountCase> {};

TEST_P(DecodingCountCase, Counts) {
  const CountCase& c = GetParam();
  EXPECT_EQ(countDecodings(c.morse, prepFromText(c.words, c.codes)), c.expected);
}

// SharedCodesCountTwice: "." twice and "i" as ".." spell ".." in 2×2 + 1 = 5 ways.
// FilteredWordsDoNotCount: with "E" dropped, only "eee" spells "...". OtherBytes: ".x." then "."
// spell ".x.." once.
INSTANTIATE_TEST_SUITE_P(
    EdgeCases, DecodingCountCase,
    testing::Values(
        CountCase{"EmptySignalHasOne", "a b", ".- -...", "", 1},
        CountCase{"EmptySignalWithAnEmptyCodeHasOne", "a", "", "", 1},
        CountCase{"NoDecodingIsZero", "a", ".-", "-", 0},
        CountCase{"EmptyDictionaryIsZero", "", "", ".", 0},
        CountCase{"SharedCodesCountTwice", "e e i", ". . ..", "..", 5},
        CountCase{"FilteredWordsDoNotCount", "E e", ". .", "...", 1},
        CountCase{"EmptyCodesWithoutADecodingAreZero", "a e", "", "-", 0},
        CountCase{"OtherBytesMatchOnlyCodesHoldingThem", "x y", ".x. .", ".x..", 1},
        CountCase{"CodePastTheEndNeverMatches", "a", "...", "..", 0}),
    [](const testing::TestParamInfo<CountCase>& info) { return info.param.name; });

TEST(DecodingCount, MatchesTheLiteralCounterOnRandomDictionaries) {
  std::mt19937 rng(2222);
  for (int round = 0; round < 300; ++round) {
    std::string words;
    std::string codes;
    std::vector<std::string> codeList;
    // One to eight entries, all spelled "w", with codes of 1 to 6 symbols, so equal codes are
    // common and each must count as its own entry.
    const std::size_t entries = 1 + rng() % 8;
    for (std::size_t i = 0; i < entries; ++i) {
      const std::string code = randomSignal(rng, 1 + rng() % 6, "..-");
      words += "w ";
      codes += code + " ";
      codeList.push_back(code);
    }
    const std::string morse = randomSignal(rng, rng() % 15, ".-");
    ASSERT_EQ(countDecodings(morse, prepFromText(words, codes)), literalCount(morse, codeList)) << morse << " / "
                                                                                                 << codes;
  }
}

TEST(DecodingCount, LongSignalsNeedNoRecursionAndExceedSixtyFourBits) {
  // "e" and "i" spell n dots in ways(n) = ways(n - 1) + ways(n - 2) ways, a Fibonacci number.
  constexpr int kLength = 100000;
  // Two running values stand in for the whole table: after each add and swap, last holds ways(n);
  // for n = 2, beforeLast becomes 2 and the swap moves it into last.
  ExactCount beforeLast = 1;  // ways(0)
  ExactCount last = 1;        // ways(1)
  for (int n = 2; n <= kLength; ++n) {
    beforeLast += last;
    std::swap(beforeLast, last);
  }
  // A signal of 100000 symbols would overflow the stack if counted recursively, and its count is
  // far past 64 bits.
  EXPECT_EQ(countDecodings(std::string(kLength, '.'), prepFromText("e i", ". ..")), last);
}

}  // namespace

namespace {

// What a decoding puts at each boundary, literally: 'n' no gap, 'l' a letter
// gap, 'w' a word gap, '?' no gap or a letter gap (inside an entry whose
// word does not spell its code).
bool allowedByGaps(const std::string& kinds, const GapEvidence& gaps) {
  // Boundary b lies between symbols b−1 and b, so b runs from 1; kinds[0], the boundary before the
  // first entry, is never checked. 'g' means a letter gap or a word gap.
  for (std::size_t b = 1; b < gaps.symbols(); ++b) {
    const char kind = kinds[b];
    // A cost of zero means the evidence allows that kind of gap at this boundary.
    const bool none = gaps.cost(b, Gap::none) == 0, letter = gaps.cost(b, Gap::letter) == 0,
               word = gaps.cost(b, Gap::word) == 0;
    if ((kind == 'n' && !none) || (kind == 'l' && !letter) || (kind == 'w' && !word) ||
        (kind == '?' && !none && !letter) || (kind == 'g' && !letter && !word))
      return false;
  }
  return true;
}

// Every decoding into the entries (word, code), each checked against `gaps`.
std::uint64_t literalCountWithGaps(const std::string& morse, const std::vector<std::pair<std::string, std::string>>& entries,
                                   const GapEvidence& gaps, bool lettersOnly, std::size_t pos = 0,
                                   std::string kinds = "") {
  // Only a complete decoding is checked against the gaps, each boundary by the kind recorded for
  // it.
  if (pos == morse.size()) return allowedByGaps(kinds, gaps) ? 1 : 0;
  std::uint64_t ways = 0;
  for (const auto& [word, code] : entries) {
    if (code.empty() || pos + code.size() > morse.size() || morse.compare(pos, code.size(), code) != 0) continue;
    std::string more = kinds;
    // Before a word comes a word gap; before a letter, when spelling letters only, either a letter
    // gap or a word gap.
    more += lettersOnly ? 'g' : 'w';  // the boundary before the entry
    // When the word spells its code, its letters' boundaries are 'l' and the boundaries inside a
    // letter are 'n'; otherwise the whole code is one piece, and each of its inner boundaries is
    // '?'.
    const bool spells = codeOf(word) == code && !word.empty();
    for (std::size_t l = 0, at = 0; at < code.size(); ++l) {
      const std::string letter = spells ? codeOf(std::string(1, word[l])) : code;
      for (std::size_t s = 0; s < letter.size(); ++s, ++at)
        if (at > 0) more += spells ? (s == 0 ? 'l' : 'n') : '?';
    }
    // Inside a single letter no gap may fall, so this entry's '?' marks become 'n'; the offset
    // skips the earlier kinds and this entry's leading boundary.
    if (lettersOnly) std::replace(more.begin() + static_cast<std::ptrdiff_t>(kinds.size()) + 1, more.end(), '?', 'n');
    ways += literalCountWithGaps(morse, entries, gaps, lettersOnly, pos + code.size(), more);
  }
  return ways;
}

GapEvidence randomGaps(std::mt19937& rng, std::size_t symbols) {
  // The four gap patterns: any gap, a gap but not none, a word gap only, or no gap only.
  const std::vector<GapEvidence::Costs> kinds = {
      {0, 0, 0}, {GapEvidence::kImpossible, 0, 0}, {GapEvidence::kImpossible, GapEvidence::kImpossible, 0},
      {0, GapEvidence::kImpossible, GapEvidence::kImpossible}};
  std::vector<GapEvidence::Costs> costs;
  // Half the boundaries stay free, and the rest pick from all four patterns, the free one
  // included, so free comes up five times in eight.
  for (std::size_t b = 1; b < symbols; ++b) costs.push_back(kinds[rng() % 2 == 0 ? 0 : rng() % kinds.size()]);
  return GapEvidence(costs);
}

TEST(CountWithGaps, MatchesTheLiteralCounterForLettersAndWords) {
  std::mt19937 rng(4321);
  std::vector<std::pair<std::string, std::string>> letters;
  for (const MorseCharacter& letter : Alphabet::letters().characters()) letters.emplace_back(std::string(letter.text), std::string(letter.code));
  const std::vector<std::string> pool = {"e", "t", "et", "te", "tea", "eat", "ate", "at", "ta", "i", "m", "meet", "me"};
  for (int round = 0; round < 300; ++round) {
    const std::string morse = randomSignal(rng, rng() % 12);
    const GapEvidence gaps = randomGaps(rng, morse.size());
    ASSERT_EQ(countSpellings(morse, {}, &gaps), literalCountWithGaps(morse, letters, gaps, true)) << morse;

    std::string words, codes;
    std::vector<std::pair<std::string, std::string>> entries;
    for (std::size_t i = 0, n = 1 + rng() % 6; i < n; ++i) {
      const std::string word = pool[rng() % pool.size()];
      // Now and then a code that its word does not spell.
      const std::string code = rng() % 5 == 0 ? randomSignal(rng, 1 + rng() % 4) : codeOf(word);
      words += word + " ";
      codes += code + " ";
      entries.emplace_back(word, code);
    }
    ASSERT_EQ(countDecodings(morse, prepFromText(words, codes), {}, &gaps),
              literalCountWithGaps(morse, entries, gaps, false))
        << morse << " / " << codes;
  }
}

}  // namespace
