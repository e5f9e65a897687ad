/*
 * Tests for reading a signal. readSignal and TokenReader take a stdio stream, built here with
 * fmemopen over a std::string, split it on whitespace and join the tokens while keeping every
 * other byte. readNotatedSignal and readSpacedSignal accept several spellings of dots and dashes
 * and report the first byte of no notation with its line and column; readSpacedSignal also fills a
 * GapEvidence, which gapsRead turns into one letter per boundary. Smaller checks cover
 * codeMatchesAt, escapedForTerminal and the two Alphabet tables. Random inputs compare TokenReader
 * with a plain reference split.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "gap_evidence.hpp"
#include "alphabet.hpp"
#include "signal.hpp"
#include "signal_console.hpp"
#include "token_reader.hpp"

namespace {

using namespace std::string_literals;

// The text is taken by value, so the stream reads a buffer of this call's own that lives until
// fclose.
std::string signalOf(std::string text) {
  std::FILE* in = fmemopen(text.data(), text.size(), "r");
  std::string morse;
  readSignal(in, morse);
  std::fclose(in);
  return morse;
}

TEST(ReadSignal, JoinsTokensWhateverTheLayout) {
  EXPECT_EQ(signalOf("-.-. .-"), "-.-..-");
  EXPECT_EQ(signalOf("-.-.\n.-\n"), "-.-..-");
  EXPECT_EQ(signalOf("-.-..-"), "-.-..-");
  // Each of the six whitespace bytes separates tokens, and no run of them leaves anything in the
  // signal.
  EXPECT_EQ(signalOf("\r\n\t -.-.\r\n\v\f.-  \n\n"), "-.-..-");
  EXPECT_EQ(signalOf(" \n\t "), "");
}

TEST(ReadSignal, KeepsEveryOtherByteInPlace) {
  // The explicit length of 7 keeps the embedded NUL. No byte is checked at this layer: NUL, 0xff,
  // '/' and 'x' all pass through in order.
  EXPECT_EQ(signalOf(std::string(".x/\0" "9\xff.", 7)), std::string(".x/\0" "9\xff.", 7));
}

TEST(ReadSignal, NullStreamAddsNothing) {
  std::string morse = "..";
  // readSignal appends, so a null stream leaves the existing contents exactly as they were.
  readSignal(nullptr, morse);
  EXPECT_EQ(morse, "..");
}

TEST(ReadSignal, ReadsPastItsChunkSize) {
  std::string text;
  // Each "-. " adds two symbols, so 100000 repeats must give 200000 symbols, which is far more
  // than one read's chunk.
  for (int i = 0; i < 100000; ++i) text += "-. ";
  EXPECT_EQ(signalOf(text).size(), 200000u);
}

std::vector<std::string> tokensOf(std::string text) {
  std::FILE* in = fmemopen(text.data(), text.size(), "r");
  TokenReader reader(in);
  std::vector<std::string> tokens;
  // Each view is copied into a std::string at once, so no token has to outlive the reader's next
  // call.
  std::string_view token;
  while (reader.next(token)) tokens.emplace_back(token);
  std::fclose(in);
  return tokens;
}

TEST(TokenReader, SplitsLikeFormattedExtraction) {
  EXPECT_EQ(tokensOf("\tab  c\r\nd\v"), (std::vector<std::string>{"ab", "c", "d"}));
  EXPECT_EQ(tokensOf("last"), (std::vector<std::string>{"last"}));
  // NUL is not a separator and stays inside its token. The high byte 0xff forms a token of its
  // own.
  EXPECT_EQ(tokensOf(std::string("a\0b \xff", 5)),
            (std::vector<std::string>{std::string("a\0b", 3), "\xff"}));
  EXPECT_EQ(tokensOf(" \n\t"), std::vector<std::string>{});
  std::string_view token;
  EXPECT_FALSE(TokenReader(nullptr).next(token));
}

TEST(TokenReader, AgreesWithASplitOnEverySeparatorOnRandomBytes) {
  std::mt19937 rng(7);
  // The s suffix makes this a std::string of full length; built from a plain const char*, it would
  // stop at the embedded NUL.
  const std::string bytes = " \t\n\v\f\r\0\x01\x08\x0e\x1f!\x7f\x80\xff.-ab"s;
  for (int round = 0; round < 2000; ++round) {
    std::string text;
    const std::size_t length = rng() % 80;
    for (std::size_t i = 0; i < length; ++i) text += bytes[rng() % bytes.size()];
    std::vector<std::string> expected;
    std::string current;
    for (char c : text) {
      // The reference treats exactly these six bytes as separators, and every other byte extends
      // the current token.
      if (std::string_view(" \t\n\v\f\r").find(c) == std::string_view::npos) {
        current += c;
      } else if (!current.empty()) {
        expected.push_back(current);
        current.clear();
      }
    }
    if (!current.empty()) expected.push_back(current);
    ASSERT_EQ(tokensOf(text), expected);
  }
}

TEST(TokenReader, TokensLongerThanItsChunkStayWhole) {
  const std::string huge(200000, '-');
  std::string text;
  // The dot tokens are 70000, 70001 and 70002 long, so a token merged with, split from or swapped
  // with another would change a length.
  for (int i = 0; i < 3; ++i) text += huge + " " + std::string(70000 + i, '.') + "\n";
  const std::vector<std::string> tokens = tokensOf(text);
  ASSERT_EQ(tokens.size(), 6u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(tokens[2 * i], huge);
    EXPECT_EQ(tokens[2 * i + 1], std::string(70000 + i, '.'));
  }
}

TEST(CodeMatchesAt, NeverComparesAgainstAShorterRemainder) {
  const std::string morse = "..-.-.";
  EXPECT_TRUE(codeMatchesAt(morse, "..-.", 0));
  EXPECT_TRUE(codeMatchesAt(morse, ".-.-", 1));
  EXPECT_TRUE(codeMatchesAt(morse, "-.-.", 2));
  // At position 3 only three symbols remain, fewer than this code's four, so there is no match.
  EXPECT_FALSE(codeMatchesAt(morse, ".-.-", 3));
  EXPECT_FALSE(codeMatchesAt(morse, ".-.", 4));
  EXPECT_FALSE(codeMatchesAt(morse, "-", 0));
}

TEST(CodeMatchesAt, EmptyCodeMatchesEverywhereIncludingTheEnd) {
  for (std::size_t pos = 0; pos <= 3; ++pos) EXPECT_TRUE(codeMatchesAt("...", "", pos));
  // Position 3 (the end) still matches the empty code, but position 4 lies past the end and does
  // not.
  EXPECT_FALSE(codeMatchesAt("...", "", 4));
}

TEST(EscapedForTerminal, ShowsEveryByteThatCouldDriveATerminal) {
  EXPECT_EQ(escapedForTerminal(".-- -.."), ".-- -..");
  // The length of 6 keeps the NUL. ESC, NUL and DEL each become \xNN, while the printable "[2J" is
  // copied as it is.
  EXPECT_EQ(escapedForTerminal(std::string("\x1b[2J\0\x7f", 6)), "\\x1b[2J\\x00\\x7f");
  // Bytes above 0x7f are escaped one by one, so even well-formed multi-byte UTF-8 is not passed to
  // the terminal.
  EXPECT_EQ(escapedForTerminal("\xc3\xa9\x9b"), "\\xc3\\xa9\\x9b");
  // The backslash is escaped too, so an escape shown cannot be forged.
  EXPECT_EQ(escapedForTerminal("\\x1b"), "\\\\x1b");
}

TEST(MorseAlphabet, HoldsTheTwentySixLettersWithUniqueCodes) {
  const auto letters = Alphabet::letters().characters();
  ASSERT_EQ(letters.size(), 26u);
  EXPECT_EQ(letters.front().code, ".-");
  EXPECT_EQ(letters.back().code, "--..");
  std::set<std::string_view> codes;
  for (std::size_t i = 0; i < letters.size(); ++i) {
    // The letters are stored in alphabetical order, so index i holds the letter 'a' + i.
    EXPECT_EQ(letters[i].text, std::string(1, static_cast<char>('a' + i)));
    EXPECT_GE(letters[i].code.size(), 1u);
    EXPECT_LE(letters[i].code.size(), 4u);
    codes.insert(letters[i].code);
  }
  // Twenty-six distinct entries in the set prove that no two letters share a code.
  EXPECT_EQ(codes.size(), 26u);
  EXPECT_FALSE(isPlainWord("k1abc"));
  EXPECT_FALSE(isPlainWord("<ar>"));
}

TEST(MorseAlphabet, TheInternationalCodeSpellsDigitsPunctuationAndProceduralSigns) {
  const Alphabet& code = Alphabet::international();
  std::string morse;
  std::vector<std::uint32_t> starts;
  // starts gets the offset where each character after the first begins. K adds 3 symbols, 1 adds 5
  // (8), A adds 2 (10), B adds 4 (14), C adds 4 (18) and / adds 5 (23).
  ASSERT_TRUE(code.appendCode("K1ABC/P", morse, &starts));
  EXPECT_EQ(morse, "-.-.----.--...-.-.-..-..--.");
  EXPECT_EQ(starts, (std::vector<std::uint32_t>{3, 8, 10, 14, 18, 23}));
  morse.clear();
  // Procedural signs in angle brackets are accepted in either case, and each character's code is
  // appended with no separator.
  ASSERT_TRUE(code.appendCode("<AR><sk>599", morse));
  EXPECT_EQ(morse, ".-.-." "...-.-" "....." "----." "----.");
  EXPECT_TRUE(code.spells("<ar>"));
  EXPECT_TRUE(code.spells("don't"));
  EXPECT_FALSE(code.spells("<AR>"));  // a decoder's words are lowercase
  EXPECT_FALSE(code.spells("<zz>"));
  EXPECT_FALSE(code.spells("caf\xc3\xa9"));
  EXPECT_FALSE(code.spells(""));
  morse = "x";
  // A failed spelling appends nothing: the codes of "ab" before the unknown '#' are not left
  // behind in morse.
  EXPECT_FALSE(code.appendCode("ab#", morse));
  EXPECT_EQ(morse, "x");
  // A code two characters share reads as the procedural sign.
  EXPECT_EQ(code.characterOf(".-.-.")->text, "<ar>");
  EXPECT_EQ(code.characterOf("-...-")->text, "<bt>");
  EXPECT_EQ(code.characterOf("-----")->text, "0");
  // A nine-symbol code is as long as the longest, yet this one belongs to no character, so the
  // lookup returns null.
  EXPECT_EQ(code.characterOf("........-"), nullptr);
  // Every character's code reads back as itself or as one listed before it.
  std::set<std::string_view> texts;
  for (const MorseCharacter& character : code.characters()) {
    EXPECT_TRUE(texts.insert(character.text).second) << character.text;
    const MorseCharacter* read = code.characterOf(character.code);
    ASSERT_NE(read, nullptr);
    // characterOf returns a pointer into characters(), so comparing addresses shows that a shared
    // code resolves to the earlier entry.
    EXPECT_LE(read, &character);
  }
  EXPECT_EQ(code.characters().size(), 26u + 10u + 11u + 18u);
  EXPECT_EQ(code.longestCode(), 9u);
}

}  // namespace

namespace {

// name becomes the instantiated test's suffix through the lambda below, so it must be a valid test
// name.
struct NotationCase {
  const char* name;
  std::string text;
  std::string morse;              // what is read up to the first other byte
  std::string other;              // describe() of that byte, or "" when none
};

class Notations : public testing::TestWithParam<NotationCase> {};

TEST_P(Notations, ReadAsDotsAndDashesOrNameTheFirstOtherByte) {
  std::string morse;
  const std::optional<OtherByte> other = readNotatedSignal(GetParam().text, morse);
  EXPECT_EQ(morse, GetParam().morse);
  // An empty expected string stands for "no other byte".
  EXPECT_EQ(other ? describe(*other) : "", GetParam().other);
}

// Columns count characters rather than bytes, so a multi-byte notation takes one column, and
// "\r\n" ends a line just as "\n" does.
INSTANTIATE_TEST_SUITE_P(
    Texts, Notations,
    testing::Values(
        NotationCase{"plain", "-.-. .-\n", "-.-..-", ""},
        NotationCase{"every_spelling", "\xc2\xb7\xe2\x80\xa2\xe2\x88\x99\xe2\x88\x92\xe2\x80\x93\xe2\x80\x94_", "...----", ""},
        NotationCase{"byte_order_mark_skipped", "\xef\xbb\xbf.-", ".-", ""},
        NotationCase{"byte_order_mark_only_at_the_start", ".\xef\xbb\xbf", ".", "byte \\xef at line 1, column 2"},
        NotationCase{"columns_count_characters", "\xe2\x80\x94\xc2\xb7x", "-.", "byte 'x' at line 1, column 3"},
        NotationCase{"lines_count_from_one", ".\r\n-\n..?", ".-..", "byte '?' at line 3, column 3"},
        NotationCase{"a_lone_lead_byte", "-\xe2\x80", "-", "byte \\xe2 at line 1, column 2"},
        NotationCase{"a_stray_continuation_byte_is_a_character", "\xbf.", "", "byte \\xbf at line 1, column 1"},
        NotationCase{"a_quote_is_shown_escaped", "'", "", "byte \\x27 at line 1, column 1"},
        NotationCase{"nul", std::string(".\0", 2), ".", "byte \\x00 at line 1, column 2"}),
    [](const testing::TestParamInfo<NotationCase>& info) { return std::string(info.param.name); });

TEST(ReadSignal, FindsTheFirstOtherByteAndKeepsEveryByte) {
  std::string text = "..\n -x\ty";
  std::FILE* in = fmemopen(text.data(), text.size(), "r");
  std::string morse;
  std::optional<OtherByte> other;
  EXPECT_EQ(readSignal(in, morse, &other), 0);
  std::fclose(in);
  EXPECT_EQ(morse, "..-xy");
  ASSERT_TRUE(other.has_value());
  EXPECT_EQ(describe(*other), "byte 'x' at line 2, column 3");
}

}  // namespace

namespace {

// The costs of a spaced copy, boundary by boundary, as letters: '?' knows
// nothing, 'g' is a gap of either kind, 'w' a word gap.
std::string gapsRead(const std::string& text, std::string& morse) {
  GapEvidence evidence;
  EXPECT_FALSE(readSpacedSignal(text, morse, evidence).has_value()) << text;
  std::string shown;
  // Boundary b lies between symbols b-1 and b, so n symbols give n-1 letters.
  for (std::size_t b = 1; b < evidence.symbols(); ++b) {
    const bool none = evidence.cost(b, Gap::none) == 0, letter = evidence.cost(b, Gap::letter) == 0;
    // '?' when both costs are zero, 'g' when only the letter gap costs nothing, and 'w' in every
    // other case.
    shown += none && letter ? '?' : letter ? 'g' : 'w';
  }
  return shown;
}

TEST(SpacedSignal, ReadsEachKindOfGap) {
  std::string morse;
  // "--" has no blank inside it, so its boundary is unknown, while each single space marks a gap
  // of either kind.
  EXPECT_EQ(gapsRead("-- . . -", morse), "?ggg");
  EXPECT_EQ(morse, "--..-");
  morse.clear();
  // Two spaces read as a gap of either kind. Three spaces, '/' and " | " each read as a word gap.
  EXPECT_EQ(gapsRead(".-  -   .-/- | -", morse), "?gw?ww");
  morse.clear();
  // A line break, with or without a space or \r, gives no evidence about the boundary.
  EXPECT_EQ(gapsRead("-.\n.- \r\n-", morse), "????");
  morse.clear();
  // The multi-byte notations count as single symbols here too: two spaced spellings and '_' give
  // three symbols.
  EXPECT_EQ(gapsRead("\xe2\x80\x94 \xc2\xb7_", morse), "g?");
  EXPECT_EQ(morse, "-.-");
}

TEST(SpacedSignal, NamesAByteOfNoNotationWhereItIs) {
  std::string morse;
  GapEvidence evidence;
  const std::optional<OtherByte> other = readSpacedSignal("-- .\n. \xc2\xb7x", morse, evidence);
  ASSERT_TRUE(other.has_value());
  EXPECT_EQ(describe(*other), "byte 'x' at line 2, column 4");
}

// A word's gap cost: the boundaries inside it by its letters, a word gap
// where it ends.
TEST(GapEvidence, WordCostFollowsTheLetters) {
  std::string morse;
  GapEvidence evidence;
  ASSERT_FALSE(readSpacedSignal("-- . . - / -- .", morse, evidence).has_value());
  const std::uint32_t meet[] = {2, 3, 4};  // m e e t
  const std::uint32_t ga[] = {3};         // g a: "--." ".-", against the blank after "--"
  // The letter starts are offsets within the word, so {2, 3, 4} breaks "--..-" as "--" "." "."
  // "-".
  EXPECT_EQ(evidence.wordCost(0, 5, meet), 0.0f);
  EXPECT_EQ(evidence.wordCost(0, 5, ga), GapEvidence::kImpossible);
  const std::uint32_t etm[] = {1, 2};  // ". - --" across the word gap
  // From 3 to 7 the relative starts 1 and 2 are absolute boundaries 4 and 5, and boundary 5 is the
  // "/" word gap.
  EXPECT_EQ(evidence.wordCost(3, 7, etm), GapEvidence::kImpossible) << "a word cannot span a word gap";
  EXPECT_EQ(evidence.wordCost(5, 8, std::span<const std::uint32_t>(meet, 1)), 0.0f) << "me, to the end";
}

}  // namespace
