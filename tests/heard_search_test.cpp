#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "language_model.hpp"
#include "search_problem.hpp"
#include "sentence_search.hpp"
#include "test_support.hpp"
#include "vocabulary.hpp"

namespace {

constexpr float kSure = 0.04f, kRuledOut = 3.9f;

// Where catHeardWithANoiseDot keys the noise's dot: after "the", `c` and
// the `a`'s two marks.
std::size_t noiseDotAt() { return codeOf("the").size() + codeOf("c").size() + 2; }

// "the cat sat" as a recording is heard, every mark and gap sure, with a
// dot the noise made keyed between the `a` and the `t` of "cat", a mark's
// length from each: ".-" "." "-" run into one letter, ".-.-". The noise's
// dot has `noiseOdds` as its markOdds, every other mark 20 nats; with
// `weighed` false the marks' odds are not known (the threshold's reading).
Heard catHeardWithANoiseDot(float noiseOdds, bool weighed = true) {
  const std::vector<std::vector<std::string>> words{{"-", "....", "."}, {"-.-.", ".-.-"}, {"...", ".-", "-"}};
  Heard heard;
  const auto gap = [&](std::size_t kind) {
    GapEvidence::Costs costs{kRuledOut, kRuledOut, kRuledOut};
    costs[kind] = kSure;
    heard.gapCosts.push_back(costs);
  };
  for (std::size_t w = 0; w < words.size(); ++w)
    for (std::size_t l = 0; l < words[w].size(); ++l) {
      if (w > 0 || l > 0) gap(l == 0 ? static_cast<std::size_t>(Gap::word) : static_cast<std::size_t>(Gap::letter));
      for (std::size_t m = 0; m < words[w][l].size(); ++m) {
        if (m > 0) gap(static_cast<std::size_t>(Gap::none));
        const char mark = words[w][l][m];
        heard.morse.push_back(mark);
        heard.dashProbability.push_back(mark == '-' ? 0.999f : 0.001f);
        heard.markOdds.push_back(20.0f);
      }
    }
  heard.markOdds[noiseDotAt()] = noiseOdds;
  if (!weighed) heard.markOdds.clear();
  return heard;
}

std::string firstSentence(const Heard& heard) {
  const LanguageModel model(TEST_DATA "/tiny.arpa");
  const Vocabulary vocabulary(model);
  for (const Holding holding : {Holding::firmly, Holding::softly}) {
    const SearchProblem problem = searchProblemOf(heard, holding, {}, {}, false);
    const SearchContext context{0, {}, &problem.gaps};
    const std::vector<ScoredSentence> found =
        bestSentences(heard.morse, vocabulary, model, problem.scoring, problem.settings, context);
    if (!found.empty()) return sentenceText(found.front(), vocabulary);
  }
  return "";
}

// A mark the sound doubts (no likelier with the key down than up) may be
// read as the noise's: the letter it ran into comes back. One the sound is
// sure of, or one whose odds were not heard, is a mark.
TEST(HeardSearch, AMarkTheSoundDoubtsMayBeTheNoises) {
  ASSERT_EQ(catHeardWithANoiseDot(-1.0f).morse, codeOf("the") + codeOf("c") + ".-.-" + codeOf("sat"));
  EXPECT_EQ(firstSentence(catHeardWithANoiseDot(-1.0f)), "the cat sat");
  EXPECT_EQ(firstSentence(catHeardWithANoiseDot(1.5f)), "the cat sat");
  EXPECT_NE(firstSentence(catHeardWithANoiseDot(20.0f)), "the cat sat");
  EXPECT_NE(firstSentence(catHeardWithANoiseDot(-1.0f, false)), "the cat sat");
}

// Without slips asked for, only a doubtful mark may be taken for the
// noise's, at its odds (none below nothing), and it counts among the
// slips the search may assume; with slips asked for, every mark may, at
// the cheaper of its odds and a sender's slip.
TEST(HeardSearch, AMarkIsTakenForTheNoisesAtItsOdds) {
  const Heard heard = catHeardWithANoiseDot(-1.0f);
  const std::size_t noise = noiseDotAt();
  const SearchProblem plain = searchProblemOf(heard, Holding::firmly, {}, {}, false);
  ASSERT_EQ(plain.scoring.slips.addedAt.size(), heard.morse.size());
  for (std::size_t i = 0; i < heard.morse.size(); ++i)
    if (i == noise) EXPECT_EQ(plain.scoring.slips.addedAt[i], 0.0f);
    else EXPECT_TRUE(std::isinf(plain.scoring.slips.addedAt[i])) << i;
  EXPECT_EQ(plain.settings.maxSlips, 1u);

  const SearchProblem asked = searchProblemOf(heard, Holding::firmly, {}, {}, true);
  const float senders = ScoringSettings{}.slips.forLength(heard.morse.size()).added;
  EXPECT_EQ(asked.scoring.slips.addedAt[noise], 0.0f);
  EXPECT_EQ(asked.scoring.slips.addedAt[0], senders);
}

}  // namespace
