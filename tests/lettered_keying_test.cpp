// The lettered keying decoder against a literal scorer: every keying of a
// short stretch, each segment's kind enumerated, scored segment by segment.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "lettered_keying.hpp"
#include "random_keying.hpp"

namespace {

// Every keying of `steps` steps within the model's longest mark and space,
// each mark a dot or a dash and each space after a mark inside a letter,
// between letters, between words or idle: the best letteredScoreOf.
double bestByEnumeration(const KeyingModel& model, const KeyingEvidence& evidence, const ElementTree& tree) {
  const std::size_t steps = evidence.steps();
  double best = -std::numeric_limits<double>::infinity();
  std::vector<KeyingSegment> segments;
  std::function<void(std::size_t, bool)> extend = [&](std::size_t at, bool lastWasMark) {
    if (at == steps) {
      best = std::max(best, letteredScoreOf(segments, model, evidence, tree));
      return;
    }
    const std::size_t left = steps - at;
    if (!lastWasMark) {
      for (std::size_t length = 1; length <= std::min(left, model.longestMark()); ++length)
        for (const SegmentKind kind : {SegmentKind::dot, SegmentKind::dash}) {
          segments.push_back({at, length, true, false, kind});
          extend(at + length, true);
          segments.pop_back();
        }
    }
    if (lastWasMark || segments.empty()) {
      const bool opening = segments.empty();
      for (std::size_t length = 1; length <= left; ++length) {
        if (!opening && length <= model.longestSpace())
          for (const SegmentKind kind : {SegmentKind::inner, SegmentKind::letter, SegmentKind::word}) {
            segments.push_back({at, length, false, false, kind});
            extend(at + length, false);
            segments.pop_back();
          }
        if (opening || length >= model.shortestIdle()) {
          segments.push_back({at, length, false, true});
          extend(at + length, false);
          segments.pop_back();
        }
      }
    }
  };
  extend(0, false);
  return best;
}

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
    const std::size_t stepMs = 3, steps = 8 + trial % 4;
    const float level = trial < 25 ? 1.5f : 4.0f;
    const std::vector<std::complex<float>> sums = randomSums(steps * stepMs, rng, level);
    std::vector<double> amplitude(steps, level * (0.5 + 0.03 * (trial % 7))), noise(steps, 1.0);
    const KeyingEvidence evidence(sums, stepMs, noise, amplitude);
    const KeyingModel model(2.0 + trial % 3, stepMs);
    const KeyingPath path = likeliestLetteredKeying(model, evidence, tree);
    const double literal = bestByEnumeration(model, evidence, tree);
    EXPECT_NEAR(path.score, literal, 1e-9 * std::abs(literal)) << "trial " << trial;
    EXPECT_NEAR(letteredScoreOf(path.segments, model, evidence, tree), path.score, 1e-9 * std::abs(literal))
        << "trial " << trial;
    std::size_t covered = 0;
    for (const KeyingSegment& segment : path.segments) {
      EXPECT_EQ(segment.from, covered);
      covered += segment.steps;
    }
    EXPECT_EQ(covered, steps);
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
