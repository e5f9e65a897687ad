// The lettered keying decoder against a literal scorer: every keying of a
// short stretch, each segment's kind enumerated, scored segment by segment.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "lettered_keying.hpp"
#include "keying_cases.hpp"

namespace {

// A small code where dead ends and characters inside others matter: "e"
// (.), "a" (.-), "t" (-), "m" (--), "r" (.-.), and ".--" only a prefix.
Alphabet smallCode() { return Alphabet({{"e", "."}, {"a", ".-"}, {"t", "-"}, {"m", "--"}, {"r", ".-."}, {"j", ".---"}}); }

// What a path spells: its characters, a letter gap nothing, a word gap or idle a blank.
std::string spelled(const KeyingPath& path, const Alphabet& alphabet) {
  std::string text, code;
  const auto flush = [&] {
    if (code.empty()) return;
    const MorseCharacter* c = alphabet.characterOf(code);
    text += c ? std::string(c->text) : "?";
    code.clear();
  };
  for (const KeyingSegment& s : path.segments) {
    if (s.mark) {
      code += s.kind == SegmentKind::dash ? '-' : '.';
    } else if (s.kind != SegmentKind::inner) {
      flush();
      if (!text.empty() && (s.idle || s.kind == SegmentKind::word)) text += ' ';
    }
  }
  flush();
  return text;
}

TEST(LetteredKeying, TheViterbiPathIsTheBestOfEveryKeyingTheCodeAllows) {
  const Alphabet alphabet = smallCode();
  const ElementTree tree(alphabet);
  std::mt19937 rng(38);
  for (int trial = 0; trial < 40; ++trial) {
    const std::size_t steps = 8 + trial % 4;
    const KeyingTrial random = randomTrial(trial, steps, trial >= 25, rng);
    const KeyingEvidence& evidence = random.evidence;
    const KeyingModel& model = random.model;
    const KeyingPath path = likeliestLetteredKeying(model, evidence, tree);
    const double literal = bestByEnumeration(
        steps, model, [&](const std::vector<KeyingSegment>& s) { return letteredScoreOf(s, model, evidence, tree); },
        {SegmentKind::dot, SegmentKind::dash}, {SegmentKind::inner, SegmentKind::letter, SegmentKind::word});
    EXPECT_NEAR(path.score, literal, 1e-9 * std::abs(literal)) << "trial " << trial;
    EXPECT_NEAR(letteredScoreOf(path.segments, model, evidence, tree), path.score, 1e-9 * std::abs(literal))
        << "trial " << trial;
    EXPECT_TRUE(coversEachStepOnce(path, steps)) << "trial " << trial;
    EXPECT_EQ(spelled(path, alphabet).find('?'), std::string::npos) << spelled(path, alphabet);
  }
}

TEST(LetteredKeying, TheScoreRefusesWhatTheCodeCannotSpell) {
  const ElementTree tree(smallCode());
  std::vector<std::complex<float>> sums(60, {1.0f, 0.0f});
  const KeyingEvidence evidence(sums, 3, std::vector<double>(20, 1.0), std::vector<double>(20, 1.0));
  const KeyingModel model(3, 3);
  using K = SegmentKind;
  // ".--" alone is a prefix of "j", no character.
  const std::vector<KeyingSegment> prefix{{0, 1, true, false, K::dot},   {1, 1, false, false, K::inner},
                                          {2, 3, true, false, K::dash},  {5, 1, false, false, K::inner},
                                          {6, 3, true, false, K::dash},  {9, 11, false, true}};
  EXPECT_EQ(letteredScoreOf(prefix, model, evidence, tree), -std::numeric_limits<double>::infinity());
  // ".---", "j", then a word gap (a quiet as short is no idle).
  std::vector<KeyingSegment> word(prefix.begin(), prefix.end() - 1);
  word.push_back({9, 1, false, false, K::inner});
  word.push_back({10, 3, true, false, K::dash});
  word.push_back({13, 7, false, true});
  EXPECT_EQ(letteredScoreOf(word, model, evidence, tree), -std::numeric_limits<double>::infinity());
  word.back() = {13, 7, false, false, K::word};
  EXPECT_GT(letteredScoreOf(word, model, evidence, tree), -std::numeric_limits<double>::infinity());
  word[5].kind = K::letter;  // ".--" ended as a character
  EXPECT_EQ(letteredScoreOf(word, model, evidence, tree), -std::numeric_limits<double>::infinity());
}

// A clear keying of "ar" at a dot of 3 steps: read as those characters.
TEST(LetteredKeying, AClearKeyingReadsAsItsCharacters) {
  const Alphabet alphabet = smallCode();
  const ElementTree tree(alphabet);
  const std::string keyed = "000" "111000111111111" "000000000" "111000111111111000111" "000000";
  std::vector<std::complex<float>> sums;
  for (const char c : keyed) sums.insert(sums.end(), 3, {c == '1' ? 2.0f : 0.0f, 0.0f});
  const std::size_t steps = keyed.size();
  const KeyingEvidence evidence(sums, 3, std::vector<double>(steps, 1.0), std::vector<double>(steps, 2.0));
  const KeyingPath path = likeliestLetteredKeying(KeyingModel(9, 3), evidence, tree);
  EXPECT_EQ(spelled(path, alphabet), "ar");
}

}  // namespace
