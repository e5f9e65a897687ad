/*
 * Checks how prepFromText turns a text of words and a text of codes into a Dictionary, read back
 * as word/code pairs by the entries helper. The cases fix the rules. Words pair with codes by
 * position before words that fail selected are dropped. Words past the codes take the last code,
 * or an empty one when there are none. Duplicates stay, surplus codes are ignored, and spaces,
 * tabs, line ends and blank lines only separate items.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "dictionary.hpp"
#include "dictionary_text.hpp"

namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

// Reads the Dictionary back in index order through size, word and code, so each test checks both
// the order and the pairing of what was kept.
Pairs entries(std::string words, std::string codes) {
  const Dictionary dictionary = prepFromText(std::move(words), std::move(codes));
  Pairs out;
  for (std::size_t i = 0; i < dictionary.size(); ++i)
    out.emplace_back(dictionary.word(i), dictionary.code(i));
  return out;
}

// The last two cases and "caf\xc3\xa9" probe bytes just outside 'a'..'z' and beyond ASCII; the
// empty word passes.
TEST(Selected, AcceptsOnlyLowercaseAsciiLetters) {
  EXPECT_TRUE(selected("hello"));
  EXPECT_TRUE(selected(""));
  EXPECT_TRUE(selected("az"));
  EXPECT_FALSE(selected("Hello"));
  EXPECT_FALSE(selected("it's"));
  EXPECT_FALSE(selected("co-op"));
  EXPECT_FALSE(selected("a1"));
  EXPECT_FALSE(selected("caf\xc3\xa9"));
  EXPECT_FALSE(selected("`{"));
}

TEST(Prep, PairsByPositionBeforeFiltering) {
  // "Cat" is dropped but still uses up the second code, so "dog" gets the third; filtering before
  // pairing would have given it the second.
  EXPECT_EQ(entries("the Cat dog", "-..... -.-..-- -..-----."),
            (Pairs{{"the", "-....."}, {"dog", "-..-----."}}));
}

TEST(Prep, WordsPastTheCodeListKeepTheLastCode) {
  EXPECT_EQ(entries("the dog", "-....."), (Pairs{{"the", "-....."}, {"dog", "-....."}}));
  EXPECT_EQ(entries("e t", ""), (Pairs{{"e", ""}, {"t", ""}}));
}

TEST(Prep, KeepsDuplicatesInOrder) {
  EXPECT_EQ(entries("a a b", ".- .- -..."), (Pairs{{"a", ".-"}, {"a", ".-"}, {"b", "-..."}}));
}

struct ListCase {
  const char* name;
  std::string words;
  std::string codes;
  Pairs expected;
};

// Lets gtest name a failing row by its name field instead of printing its bytes.
void PrintTo(const ListCase& row, std::ostream* out) { *out << row.name; }

class PrepLists : public testing::TestWithParam<ListCase> {};

TEST_P(PrepLists, GiveTheExpectedEntries) {
  EXPECT_EQ(entries(GetParam().words, GetParam().codes), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    EdgeCases, PrepLists,
    testing::Values(ListCase{"capitalised_word_dropped_with_its_code", "e E", ". .", {{"e", "."}}},
                    ListCase{"empty_word_list", "", ". -", {}},
                    ListCase{"word_list_of_blanks_only", "  \n\t", ". -", {}},
                    ListCase{"one_per_line", "e\nt", ".\n-", {{"e", "."}, {"t", "-"}}},
                    ListCase{"extra_codes_ignored", "e", ". - ..", {{"e", "."}}},
                    ListCase{"crlf_and_blank_lines", "\r\ne\r\n\r\nt\r\n", "\r\n.\r\n-\r\n",
                             {{"e", "."}, {"t", "-"}}}),
    [](const testing::TestParamInfo<ListCase>& info) { return std::string(info.param.name); });

TEST(Prep, CodesKeepAnyByte) {
  // The length 6 keeps the leading NUL byte in the code text; splitting at the space gives
  // "\0.\xff" (3 bytes) and "-/".
  EXPECT_EQ(entries("x y", std::string("\0.\xff -/", 6)),
            (Pairs{{"x", std::string("\0.\xff", 3)}, {"y", "-/"}}));
}

}  // namespace
