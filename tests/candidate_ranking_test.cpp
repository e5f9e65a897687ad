// The ranked order of a dialogue level on the tiny model: likely words
// first, ties in dictionary order, words the model lacks at the unknown-word
// cost, and candidates after which nothing decodes last.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "candidate_ranking.hpp"
#include "dictionary_text.hpp"
#include "language_model.hpp"
#include "test_support.hpp"

namespace {

// Entries: 0 t, 1 n, 2 the, 3 kim, 4 cat, 5 sat, 6 a, 7 at, 8 eat, 9 tea, 10 the.
// "kim" has the code of "cat" but is not in the model.
const std::vector<std::string> kWords = {"t", "n", "the", "kim", "cat", "sat", "a", "at", "eat", "tea", "the"};

Dictionary dictionary() {
  std::string words, codes;
  for (const std::string& word : kWords) {
    words += word + "\n";
    codes += codeOf(word) + "\n";
  }
  return prepFromText(words, codes);
}

std::vector<std::string> spelled(const std::vector<std::uint32_t>& entries) {
  std::vector<std::string> words;
  for (std::uint32_t entry : entries) words.push_back(kWords[entry] + "#" + std::to_string(entry));
  return words;
}

TEST(CandidateRanking, LikelyFirstTiesInDictionaryOrderUndecodableLast) {
  const LanguageModel model(TEST_DATA "/tiny.arpa");
  const Dictionary words = dictionary();
  const CandidateRanking ranking(model, words);
  const std::string morse = codeOf("thecatsat");
  // At the start "t" and "n" leave ".....-.-..--....--" and "....-.-..--....--",
  // which no word the model knows begins; "the" twice is a tie.
  EXPECT_EQ(spelled(ranking.order(morse, 0, {}, {0, 1, 2, 10})),
            (std::vector<std::string>{"the#2", "the#10", "t#0", "n#1"}));
}

TEST(CandidateRanking, AWordTheModelLacksComesAfterTheWordItKnows) {
  const LanguageModel model(TEST_DATA "/tiny.arpa");
  const Dictionary words = dictionary();
  const CandidateRanking ranking(model, words);
  const std::string morse = codeOf("thecatsat");
  const std::vector<std::uint32_t> ordered = ranking.order(morse, codeOf("the").size(), {2}, {0, 1, 3, 4});
  ASSERT_EQ(ordered.size(), 4u);
  EXPECT_EQ(ordered.front(), 4u) << "cat";
  const auto placeOf = [&](std::uint32_t entry) { return std::find(ordered.begin(), ordered.end(), entry) - ordered.begin(); };
  EXPECT_LT(placeOf(4), placeOf(3)) << "cat before kim";
}

}  // namespace
