// The sentence search against an exhaustive scorer: every decoding of small
// signals over small random models, scored word by word, sorted.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <iterator>
#include <limits>
#include <map>
#include <random>
#include <stdexcept>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "language_model.hpp"
#include "alphabet.hpp"
#include "callsign_model.hpp"
#include "character_model.hpp"
#include "sentence_search.hpp"
#include "word_reviser.hpp"
#include "speller.hpp"
#include "test_support.hpp"
#include "vocabulary.hpp"

namespace {

// A random trigram model in ARPA text over `words`, with some bigrams and
// trigrams (each trigram's first two words also a bigram, as the format needs).
std::string randomArpa(const std::vector<std::string>& words, std::mt19937& rng) {
  std::uniform_real_distribution<double> logProb(-3.0, -0.1);
  std::vector<std::string> all = words;
  all.insert(all.end(), {"<s>", "</s>"});
  std::map<std::pair<std::string, std::string>, double> bigrams;
  std::map<std::vector<std::string>, double> trigrams;
  for (const std::string& a : all)
    for (const std::string& b : all)
      if (a != "</s>" && b != "<s>" && rng() % 3 == 0) bigrams[{a, b}] = logProb(rng);
  for (const auto& [ab, p] : bigrams)
    for (const std::string& c : all)
      if (ab.second != "</s>" && c != "<s>" && rng() % 4 == 0) trigrams[{ab.first, ab.second, c}] = logProb(rng);
  std::string text = "\\data\\\nngram 1=" + std::to_string(all.size()) + "\nngram 2=" +
                     std::to_string(bigrams.size()) + "\nngram 3=" + std::to_string(trigrams.size()) +
                     "\n\n\\1-grams:\n";
  for (const std::string& w : all)
    text += std::to_string(w == "<s>" ? -99.0 : logProb(rng)) + " " + w + " " + std::to_string(logProb(rng) / 3) + "\n";
  text += "\n\\2-grams:\n";
  for (const auto& [ab, p] : bigrams)
    text += std::to_string(p) + " " + ab.first + " " + ab.second + " " + std::to_string(logProb(rng) / 3) + "\n";
  text += "\n\\3-grams:\n";
  for (const auto& [abc, p] : trigrams) text += std::to_string(p) + " " + abc[0] + " " + abc[1] + " " + abc[2] + "\n";
  return text + "\n\\end\\\n";
}

struct Scored {
  std::string text;
  double score;
};

// Every decoding of `morse` into vocabulary words, scored word by word with the
// model: sentence start, each word given the two before, sentence end, and the
// settings' word bonus or unknown-word cost.
class ExhaustiveScorer {
 public:
  ExhaustiveScorer(const LanguageModel& model, const Vocabulary& vocabulary, const ScoringSettings& settings)
      : model_(model), vocabulary_(vocabulary), settings_(settings) {}

  // With `gaps`, only the decodings the gaps allow, each scored with the
  // log probability of the gaps it implies.
  std::vector<Scored> all(const std::string& morse, const GapEvidence* gaps = nullptr) {
    gaps_ = gaps;
    found_.clear();
    std::vector<Vocabulary::Index> words;
    walk(morse, 0, words);
    std::stable_sort(found_.begin(), found_.end(), [](const Scored& a, const Scored& b) { return a.score > b.score; });
    return found_;
  }

 private:
  void walk(const std::string& morse, std::size_t pos, std::vector<Vocabulary::Index>& words) {
    if (pos == morse.size() && !words.empty()) {
      const double gapCost = literalGapCost(words);
      if (!std::isinf(gapCost)) found_.push_back({text(words), score(words) - gapCost});
    }
    for (Vocabulary::Index w = 0; w < vocabulary_.size(); ++w) {
      const std::string code = codeOf(std::string(vocabulary_.word(w)));
      if (morse.compare(pos, code.size(), code) != 0 || pos + code.size() > morse.size()) continue;
      words.push_back(w);
      walk(morse, pos + code.size(), words);
      words.pop_back();
    }
  }

 public:
  // The score of the sentence of `words`, by their text.
  double scoreOfText(const std::vector<std::string>& words) const {
    std::vector<Vocabulary::Index> indices;
    for (const std::string& word : words)
      for (Vocabulary::Index w = 0; w < vocabulary_.size(); ++w)
        if (vocabulary_.word(w) == word) indices.push_back(w);
    return score(indices);
  }

  // The score of the first `count` words of `words` (no end of sentence).
  double prefixScore(const std::vector<std::string>& words, std::size_t count) const {
    std::vector<LanguageModel::WordId> ids{LanguageModel::kNoWord, model_.sentenceStart()};
    double total = 0;
    for (std::size_t i = 0; i < count; ++i) {
      const LanguageModel::WordId id = model_.id(words[i]);
      total += settings_.wordBonus + (id == LanguageModel::kNoWord ? settings_.unknownWordLogProb : probability(id, ids));
      ids.push_back(id);
    }
    return total;
  }

 private:
  double score(const std::vector<Vocabulary::Index>& words) const {
    std::vector<LanguageModel::WordId> ids{LanguageModel::kNoWord, model_.sentenceStart()};
    double total = 0;
    for (Vocabulary::Index w : words) {
      const LanguageModel::WordId id = vocabulary_.modelId(w);
      total += settings_.wordBonus;
      total += id == LanguageModel::kNoWord ? settings_.unknownWordLogProb : probability(id, ids);
      ids.push_back(id);
    }
    return total + probability(model_.sentenceEnd(), ids);
  }

  // An unknown word in the history cuts it short.
  double probability(LanguageModel::WordId id, const std::vector<LanguageModel::WordId>& ids) const {
    const std::vector<LanguageModel::WordId> newestFirst(ids.rbegin(), ids.rend());
    return model_.logProb(id, newestFirst);
  }

  // Every boundary's kind, from the words' letters, and the sum of their costs.
  double literalGapCost(const std::vector<Vocabulary::Index>& words) const {
    if (gaps_ == nullptr) return 0;
    std::vector<Gap> kinds;  // [i]: the boundary before symbol i ([0] unused)
    for (std::size_t w = 0; w < words.size(); ++w)
      for (std::size_t l = 0; l < vocabulary_.word(words[w]).size(); ++l) {
        const std::string letter = codeOf(std::string(1, vocabulary_.word(words[w])[l]));
        for (std::size_t s = 0; s < letter.size(); ++s)
          kinds.push_back(s > 0 ? Gap::none : l > 0 ? Gap::letter : Gap::word);
      }
    double total = 0;
    for (std::size_t b = 1; b < gaps_->symbols(); ++b) total += gaps_->cost(b, kinds[b]);
    return total;
  }

  std::string text(const std::vector<Vocabulary::Index>& words) const {
    std::string out;
    for (Vocabulary::Index w : words) out += (out.empty() ? "" : " ") + std::string(vocabulary_.word(w));
    return out;
  }

  const LanguageModel& model_;
  const Vocabulary& vocabulary_;
  const ScoringSettings& settings_;
  const GapEvidence* gaps_ = nullptr;
  std::vector<Scored> found_;
};

std::string randomWord(std::mt19937& rng) {
  std::string word;
  for (std::size_t i = 0, n = 1 + rng() % 3; i < n; ++i) word += "etaimnsodr"[rng() % 10];
  return word;
}

// Eight distinct random words and a random trigram model over them, written
// under `dir` as "<name>.arpa".
struct RandomModel {
  std::vector<std::string> words;
  std::filesystem::path file;
};

RandomModel randomModel(std::mt19937& rng, const TempDir& dir, const std::string& name) {
  std::set<std::string> distinct;
  while (distinct.size() < 8) distinct.insert(randomWord(rng));
  RandomModel made{{distinct.begin(), distinct.end()}, dir.path() / (name + ".arpa")};
  writeFile(made.file, randomArpa(made.words, rng));
  return made;
}

// The codes of `least` to `least + spread - 1` words drawn from `words`, run together.
std::string randomSentenceSignal(std::mt19937& rng, const std::vector<std::string>& words, std::size_t least,
                                 std::size_t spread) {
  std::string morse;
  for (std::size_t i = 0, n = least + rng() % spread; i < n; ++i) morse += codeOf(words[rng() % words.size()]);
  return morse;
}

// Settings under which the search keeps every state and partial sentence:
// it must then return exactly what the exhaustive scorers do.
SearchSettings unprunedSettings(std::size_t best) {
  SearchSettings settings;
  settings.best = best;
  settings.statesPerPosition = settings.statesForSentences = 100000000;
  settings.width = std::numeric_limits<float>::infinity();
  return settings;
}

// `found` is the best of `expected` (every sentence, best first): as many
// as asked for or there are, distinct, each a sentence of `expected` at its
// score, the i-th as good as the i-th expected (sentences that tie may come
// in either order).
void expectTheBestOf(const std::vector<ScoredSentence>& found, const std::vector<Scored>& expected,
                     std::size_t best, const Vocabulary& vocabulary, const std::string& morse) {
  ASSERT_EQ(found.size(), std::min(best, expected.size())) << morse;
  std::map<std::string, double> scoreOf;
  for (const Scored& s : expected) scoreOf[s.text] = s.score;
  std::set<std::string> seen;
  for (std::size_t i = 0; i < found.size(); ++i) {
    const std::string text = sentenceText(found[i], vocabulary);
    ASSERT_TRUE(seen.insert(text).second) << "duplicate " << text;
    ASSERT_TRUE(scoreOf.count(text)) << "not a decoding: " << text << " of " << morse;
    EXPECT_NEAR(found[i].score, scoreOf[text], 1e-3) << text;
    EXPECT_NEAR(found[i].score, expected[i].score, 1e-3) << "rank " << i << " of " << morse;
  }
}

TEST(SentenceSearch, MatchesTheExhaustiveScorerOnSmallRandomModels) {
  std::mt19937 rng(777);
  TempDir dir;
  for (int round = 0; round < 60; ++round) {
    const RandomModel made = randomModel(rng, dir, "model" + std::to_string(round));
    const LanguageModel model(made.file.string());
    Vocabulary vocabulary(model);
    std::string extra = randomWord(rng) + " " + randomWord(rng);
    std::FILE* in = fmemopen(extra.data(), extra.size(), "r");
    vocabulary.addWords(in);
    std::fclose(in);

    const SearchSettings settings = unprunedSettings(1 + rng() % 12);
    ScoringSettings scoring;
    scoring.wordBonus = static_cast<float>(rng() % 5) - 2.0f;
    ExhaustiveScorer scorer(model, vocabulary, scoring);

    const std::string morse = randomSentenceSignal(rng, made.words, 1, 4);
    const std::vector<Scored> expected = scorer.all(morse);
    const std::vector<ScoredSentence> found = bestSentences(morse, vocabulary, model, scoring, settings);
    expectTheBestOf(found, expected, settings.best, vocabulary, morse);
  }
}

// Every state's best finish, walked back from the end of an unpruned
// search, is the best rest of any decoding through it.
TEST(FinishTable, GivesTheBestRestAfterEachWordAsTheExhaustiveScorerDoes) {
  std::mt19937 rng(1717);
  TempDir dir;
  for (int round = 0; round < 40; ++round) {
    const RandomModel made = randomModel(rng, dir, "finish" + std::to_string(round));
    const LanguageModel model(made.file.string());
    const Vocabulary vocabulary(model);
    const SearchSettings settings = unprunedSettings(1000);
    const ScoringSettings scoring;
    ExhaustiveScorer scorer(model, vocabulary, scoring);
    const std::string morse = randomSentenceSignal(rng, made.words, 1, 4);
    const FinishTable table = bestFinishes(morse, vocabulary, model, scoring, settings);

    std::map<std::pair<std::size_t, std::string>, double> bestRest;  // (position, word before) -> best rest
    for (const Scored& sentence : scorer.all(morse)) {
      std::istringstream in(sentence.text);
      const std::vector<std::string> words{std::istream_iterator<std::string>(in), {}};
      std::size_t pos = 0;
      for (std::size_t count = 1; count < words.size(); ++count) {
        pos += codeOf(words[count - 1]).size();
        const double rest = sentence.score - scorer.prefixScore(words, count);
        const auto [at, fresh] = bestRest.try_emplace({pos, words[count - 1]}, rest);
        if (!fresh) at->second = std::max(at->second, rest);
      }
    }
    for (const auto& [where, rest] : bestRest) {
      Vocabulary::Index word = 0;
      while (vocabulary.word(word) != where.second) ++word;
      EXPECT_NEAR(table.from(where.first, word), rest, 1e-3) << morse << " at " << where.first << " after " << where.second;
    }
  }
}

// With a beam too small for exactness the sentences are still distinct,
// true decodings, scored right and sorted.
TEST(SentenceSearch, ASmallBeamStillGivesDistinctValidSortedSentences) {
  std::mt19937 rng(4242);
  TempDir dir;
  for (int round = 0; round < 30; ++round) {
    const RandomModel made = randomModel(rng, dir, "beam" + std::to_string(round));
    const LanguageModel model(made.file.string());
    const Vocabulary vocabulary(model);
    SearchSettings settings;
    settings.best = 20;
    settings.statesPerPosition = 1 + rng() % 2;
    settings.width = static_cast<float>(rng() % 4);
    const ScoringSettings scoring;
    ExhaustiveScorer scorer(model, vocabulary, scoring);
    const std::string morse = randomSentenceSignal(rng, made.words, 2, 4);
    std::map<std::string, double> scoreOf;
    for (const Scored& s : scorer.all(morse)) scoreOf[s.text] = s.score;

    const std::vector<ScoredSentence> found = bestSentences(morse, vocabulary, model, scoring, settings);
    ASSERT_FALSE(found.empty()) << morse;
    std::set<std::string> seen;
    for (std::size_t i = 0; i < found.size(); ++i) {
      const std::string text = sentenceText(found[i], vocabulary);
      EXPECT_TRUE(seen.insert(text).second) << "duplicate " << text;
      ASSERT_TRUE(scoreOf.count(text)) << "not a decoding: " << text;
      EXPECT_NEAR(found[i].score, scoreOf[text], 1e-3) << text;
      if (i > 0) {
        EXPECT_GE(found[i - 1].score, found[i].score);
      }
    }
  }
}

// A search that starts after two decided words scores the rest in their
// context: the same as the whole sentence less the decided words' share.
TEST(SentenceSearch, AContextOfTwoWordsScoresTheRestInIt) {
  const LanguageModel model(TEST_DATA "/tiny.arpa");
  const Vocabulary vocabulary(model);
  const SearchSettings settings;
  const ScoringSettings scoring;
  const SentenceScorer scorer(model, vocabulary, scoring);
  const std::string morse = codeOf("thecatsat");
  const auto indexOf = [&](std::string_view word) {
    for (Vocabulary::Index i = 0; i < vocabulary.size(); ++i)
      if (vocabulary.word(i) == word) return i;
    return WordHistory::kUnknown;
  };
  WordHistory afterThe;
  WordHistory afterTheCat;
  const double decided =
      scorer.word(indexOf("the"), scorer.start(), afterThe) + scorer.word(indexOf("cat"), afterThe, afterTheCat);
  const std::vector<ScoredSentence> rest =
      bestSentences(morse, vocabulary, model, scoring, settings, {codeOf("thecat").size(), afterTheCat});
  ASSERT_FALSE(rest.empty());
  EXPECT_EQ(sentenceText(rest[0], vocabulary), "sat");
  const std::vector<ScoredSentence> whole = bestSentences(morse, vocabulary, model, scoring, settings);
  ASSERT_EQ(sentenceText(whole[0], vocabulary), "the cat sat");
  EXPECT_NEAR(rest[0].score, whole[0].score - decided, 1e-4);
}

// Words committed one at a time, each later search starting after them
// with them as its history, come out as the whole signal's best sentence.
TEST(WordReviser, CommittingWordByWordKeepsTheWholeBestSentence) {
  std::mt19937 rng(4242);
  TempDir dir;
  for (int round = 0; round < 40; ++round) {
    const RandomModel made = randomModel(rng, dir, "model" + std::to_string(round));
    const LanguageModel model(made.file.string());
    const Vocabulary vocabulary(model);
    const ScoringSettings scoring;
    const std::string morse = randomSentenceSignal(rng, made.words, 2, 5);
    SearchSettings settings;
    settings.best = 1;
    const std::vector<ScoredSentence> whole = bestSentences(morse, vocabulary, model, scoring, settings);
    WordReviser reviser(vocabulary, model, scoring, nullptr);
    std::string rest = morse, committed;
    while (!rest.empty()) {
      const std::vector<RevisedWord> words =
          reviser.best(rest, GapEvidence(std::vector<GapEvidence::Costs>(rest.size() - 1, {0, 0, 0})), scoring, {});
      ASSERT_FALSE(words.empty()) << morse;
      EXPECT_EQ(words.back().end, rest.size());
      committed += (committed.empty() ? "" : " ") + words.front().text;
      reviser.commit(words, 1);
      rest.erase(0, words.front().end);
    }
    ASSERT_FALSE(whole.empty());
    EXPECT_EQ(committed, sentenceText(whole.front(), vocabulary)) << morse;
  }
}

// Known gaps, firm or soft, at random boundaries: the search returns what
// the exhaustive scorer returns among the decodings the gaps allow.
TEST(SentenceSearch, WithKnownGapsMatchesTheExhaustiveScorer) {
  std::mt19937 rng(31337);
  TempDir dir;
  const std::vector<GapEvidence::Costs> kinds = {
      {0, 0, 0}, {GapEvidence::kImpossible, 0, 0}, {GapEvidence::kImpossible, GapEvidence::kImpossible, 0},
      {0, GapEvidence::kImpossible, GapEvidence::kImpossible}, {0.5f, 1.5f, 2.0f}};
  for (int round = 0; round < 60; ++round) {
    const RandomModel made = randomModel(rng, dir, "gaps" + std::to_string(round));
    const LanguageModel model(made.file.string());
    const Vocabulary vocabulary(model);
    const SearchSettings settings = unprunedSettings(1 + rng() % 8);
    const ScoringSettings scoring;
    const std::string morse = randomSentenceSignal(rng, made.words, 1, 4);
    std::vector<GapEvidence::Costs> costs;
    for (std::size_t b = 1; b < morse.size(); ++b) costs.push_back(rng() % 3 == 0 ? kinds[rng() % kinds.size()] : kinds[0]);
    const GapEvidence gaps(costs);

    ExhaustiveScorer scorer(model, vocabulary, scoring);
    const std::vector<Scored> expected = scorer.all(morse, &gaps);
    const std::vector<ScoredSentence> found =
        bestSentences(morse, vocabulary, model, scoring, settings, {0, {}, &gaps});
    ASSERT_EQ(found.size(), std::min(settings.best, expected.size())) << morse;
    for (std::size_t i = 0; i < found.size(); ++i)
      EXPECT_NEAR(found[i].score, expected[i].score, 1e-3) << "rank " << i << " of " << morse;
  }
}

// The least cost of laying `code` on `stretch` (which starts at `offset`
// of the signal) with exactly e slips (flipped, dropped, added symbols at
// `costs`), at [e] for e up to `most`; infinite where there is no way.
std::vector<double> literalSlipCosts(const std::string& code, std::string_view stretch, std::size_t offset,
                                     std::size_t most, const SlipCosts& costs) {
  const double none = std::numeric_limits<double>::infinity();
  const std::size_t n = stretch.size(), m = code.size();
  // cost[e][i][j]: stretch[0, i) against code[0, j) with e slips
  std::vector<std::vector<std::vector<double>>> cost(
      most + 1, std::vector<std::vector<double>>(n + 1, std::vector<double>(m + 1, none)));
  cost[0][0][0] = 0;
  for (std::size_t e = 0; e <= most; ++e)
    for (std::size_t i = 0; i <= n; ++i)
      for (std::size_t j = 0; j <= m; ++j) {
        const double here = cost[e][i][j];
        if (std::isinf(here)) continue;
        if (i < n && j < m && stretch[i] == code[j]) cost[e][i + 1][j + 1] = std::min(cost[e][i + 1][j + 1], here);
        if (e == most) continue;
        if (i < n && j < m && stretch[i] != code[j])
          cost[e + 1][i + 1][j + 1] = std::min(cost[e + 1][i + 1][j + 1], here + costs.flipCost(offset + i));
        if (i < n) cost[e + 1][i + 1][j] = std::min(cost[e + 1][i + 1][j], here + costs.addCost(offset + i));
        if (j < m) cost[e + 1][i][j + 1] = std::min(cost[e + 1][i][j + 1], here + costs.dropped);
      }
  std::vector<double> byCount(most + 1);
  for (std::size_t e = 0; e <= most; ++e) byCount[e] = cost[e][n][m];
  return byCount;
}

// Every word sequence that at most `most` slips turn into `morse`, each
// word laid on at least one symbol, scored by the exhaustive scorer less
// its cheapest slips, best first.
std::vector<Scored> literalSlippedSentences(const std::string& morse, const Vocabulary& vocabulary,
                                            ExhaustiveScorer& scorer, std::size_t most, const SlipCosts& costs) {
  const double none = std::numeric_limits<double>::infinity();
  using Table = std::vector<std::vector<double>>;  // [position][slips]: least cost of the words so far
  std::vector<Scored> found;
  std::vector<std::string> words;
  const auto walk = [&](const auto& self, const Table& reached) -> void {
    if (!words.empty()) {
      const double slips = *std::min_element(reached[morse.size()].begin(), reached[morse.size()].end());
      if (!std::isinf(slips)) {
        std::string text;
        for (const std::string& w : words) text += (text.empty() ? "" : " ") + w;
        found.push_back({text, scorer.scoreOfText(words) - slips});
      }
    }
    for (Vocabulary::Index w = 0; w < vocabulary.size(); ++w) {
      const std::string word(vocabulary.word(w));
      Table next(morse.size() + 1, std::vector<double>(most + 1, none));
      bool any = false;
      for (std::size_t begin = 0; begin < morse.size(); ++begin)
        for (std::size_t e = 0; e <= most; ++e) {
          if (std::isinf(reached[begin][e])) continue;
          for (std::size_t end = begin + 1; end <= morse.size(); ++end) {
            const std::vector<double> byCount =
                literalSlipCosts(codeOf(word), std::string_view(morse).substr(begin, end - begin), begin, most - e, costs);
            for (std::size_t more = 0; more < byCount.size(); ++more)
              if (!std::isinf(byCount[more])) {
                next[end][e + more] = std::min(next[end][e + more], reached[begin][e] + byCount[more]);
                any = true;
              }
          }
        }
      if (!any) continue;
      words.push_back(word);
      self(self, next);
      words.pop_back();
    }
  };
  Table start(morse.size() + 1, std::vector<double>(most + 1, none));
  start[0][0] = 0;
  walk(walk, start);
  std::stable_sort(found.begin(), found.end(), [](const Scored& a, const Scored& b) { return a.score > b.score; });
  return found;
}

// Random signals with random slips, small random models: with a beam that
// never fills, the search with slips returns what the literal scorer does,
// the same scores in the same order. `bestFrom` and `bestSpread` draw how
// many sentences each round asks for.
void expectSlipSearchMatchesTheLiteralScorer(unsigned seed, int rounds, std::size_t bestFrom, std::size_t bestSpread) {
  std::mt19937 rng(seed);
  TempDir dir;
  for (int round = 0; round < rounds; ++round) {
    const RandomModel made = randomModel(rng, dir, "slips" + std::to_string(round));
    const LanguageModel model(made.file.string());
    const Vocabulary vocabulary(model);
    SearchSettings settings = unprunedSettings(bestFrom + rng() % bestSpread);
    settings.maxSlips = 1 + rng() % 2;
    ScoringSettings scoring;
    scoring.slips = {4.0f + static_cast<float>(rng() % 3), 4.5f, 5.0f, 6.0f, 1.0f, {}, {}};
    std::string morse = randomSentenceSignal(rng, made.words, 1, 2);
    for (std::size_t slip = rng() % 3; slip > 0 && !morse.empty(); --slip) {
      const std::size_t at = rng() % morse.size();
      switch (rng() % 3) {
        case 0: morse[at] = morse[at] == '.' ? '-' : '.'; break;
        case 1: morse.erase(at, 1); break;
        default: morse.insert(at, 1, rng() % 2 ? '.' : '-');
      }
    }
    if (morse.empty()) continue;
    // Half the rounds know each symbol's own flip cost, as a recording does,
    // and half of those each symbol's own cost of being added (drawn apart,
    // so that the rounds named below stay as they were).
    if (rng() % 2 == 0) {
      for (std::size_t at = 0; at < morse.size(); ++at) scoring.slips.flippedAt.push_back(0.5f * static_cast<float>(rng() % 16));
      std::mt19937 addRng(seed * 1000u + static_cast<unsigned>(round));
      if (addRng() % 2 == 0)
        for (std::size_t at = 0; at < morse.size(); ++at)
          scoring.slips.addedAt.push_back(addRng() % 4 == 0 ? GapEvidence::kImpossible
                                                            : 0.5f * static_cast<float>(addRng() % 16));
    }
    ExhaustiveScorer scorer(model, vocabulary, scoring);
    const std::vector<Scored> expected = literalSlippedSentences(morse, vocabulary, scorer, settings.maxSlips,
                                                                 scoring.slips.forLength(morse.size()));
    const std::vector<ScoredSentence> found = bestSentences(morse, vocabulary, model, scoring, settings);
    ASSERT_EQ(found.size(), std::min(settings.best, expected.size())) << morse;
    std::set<std::string> seen;
    for (std::size_t i = 0; i < found.size(); ++i) {
      EXPECT_TRUE(seen.insert(sentenceText(found[i], vocabulary)).second) << "duplicate in " << morse;
      EXPECT_NEAR(found[i].score, expected[i].score, 1e-3) << "rank " << i << " of " << morse << " (seed " << seed
                                                           << ", round " << round << ")";
    }
  }
}

TEST(SentenceSearch, WithSlipsMatchesTheLiteralScorer) { expectSlipSearchMatchesTheLiteralScorer(2718, 150, 1, 8); }

// The same words laid on the signal in several ways are one sentence: a
// state's ways in must not all be taken by one sentence's layings, or the
// second best sentence goes missing (round 289 of this seed, ".....--.-");
// and a symbol sure of its reading may be cheaper to drop and add than to
// flip (round 329, "."). Both with one or two sentences wanted.
TEST(SentenceSearch, WithSlipsTheSecondSentenceIsNotCrowdedOutByLayings) {
  expectSlipSearchMatchesTheLiteralScorer(3, 330, 1, 2);
}

// Spelled tokens, literally: every reading of each stretch as characters
// (each code read as the alphabet reads it), the best kept unless it is a
// word of the vocabulary and the token before is not spelled; every
// sentence of words and such tokens, scored token by token, each text by
// its best way.
class LiteralOpenScorer {
 public:
  LiteralOpenScorer(const LanguageModel& model, const Vocabulary& vocabulary, const ScoringSettings& scoring,
                    const Speller& speller, const std::string& morse, const GapEvidence& gaps)
      : model_(model), vocabulary_(vocabulary), scoring_(scoring), speller_(speller), morse_(morse), gaps_(gaps) {}

  std::vector<Scored> all() {
    found_.clear();
    std::vector<std::string> tokens;
    walk(0, {LanguageModel::kNoWord, model_.sentenceStart()}, 0.0, tokens, false);
    std::map<std::string, double> best;
    for (const Scored& s : found_)
      if (!best.count(s.text) || best[s.text] < s.score) best[s.text] = s.score;
    std::vector<Scored> sorted;
    for (const auto& [text, score] : best) sorted.push_back({text, score});
    std::stable_sort(sorted.begin(), sorted.end(), [](const Scored& a, const Scored& b) { return a.score > b.score; });
    return sorted;
  }

  // The best reading of [begin, end) as characters: its score and text.
  std::pair<double, std::string> bestSpelling(std::size_t begin, std::size_t end) const {
    const CharacterModel& characters = speller_.model();
    const Alphabet& alphabet = characters.alphabet();
    std::pair<double, std::string> best{-std::numeric_limits<double>::infinity(), ""};
    // `spelling`: the character model's log probability so far; `gaps`: the gaps' cost so far.
    const auto read = [&](const auto& self, std::size_t at, CharacterModel::State state, double spelling,
                          double gaps, const std::string& text) -> void {
      if (at == end) {
        double total = speller_.tokenLogProb(text, spelling + characters.logProb(state, characters.boundary())) -
                       gaps - gap(end, Gap::word);
        for (std::size_t b = begin + 1; b < end; ++b)
          if (gaps_.unknown()) total -= speller_.settings().unknownGapCost;
          else if (gaps_.gapInDoubt(b)) total -= speller_.settings().doubtfulGapCost;
        if (total > best.first) best = {total, text};
        return;
      }
      for (std::size_t c = 0; c < alphabet.characters().size(); ++c) {
        const MorseCharacter& character = alphabet.characters()[c];
        if (alphabet.characterOf(character.code) != &character || at + character.code.size() > end ||
            morse_.compare(at, character.code.size(), character.code) != 0)
          continue;
        double gapsHere = at > begin ? gap(at, Gap::letter) : 0.0;
        for (std::size_t b = at + 1; b < at + character.code.size(); ++b) gapsHere += gap(b, Gap::none);
        self(self, at + character.code.size(), characters.then(state, static_cast<CharacterModel::Symbol>(c)),
             spelling + characters.logProb(state, static_cast<CharacterModel::Symbol>(c)), gaps + gapsHere,
             text + std::string(character.text));
      }
    };
    read(read, begin, characters.start(), 0.0, 0.0, "");
    return best;
  }
 private:
  float gap(std::size_t boundary, Gap kind) const {
    return gaps_.unknown() || boundary == 0 || boundary >= morse_.size() ? 0.0f : gaps_.cost(boundary, kind);
  }



  // The gap cost of a word of the vocabulary laid on [begin, end).
  double wordGaps(Vocabulary::Index word, std::size_t begin, std::size_t end) const {
    double total = gap(end, Gap::word);
    std::size_t at = begin;
    for (char letter : vocabulary_.word(word)) {
      const std::string code = codeOf(std::string(1, letter));
      if (at > begin) total += gap(at, Gap::letter);
      for (std::size_t b = at + 1; b < at + code.size(); ++b) total += gap(b, Gap::none);
      at += code.size();
    }
    return total;
  }

  double probability(LanguageModel::WordId id, const std::vector<LanguageModel::WordId>& ids) const {
    const std::vector<LanguageModel::WordId> newestFirst(ids.rbegin(), ids.rend());
    return model_.logProb(id, newestFirst);
  }

  // `afterSpelled`: the last of `tokens` is spelled.
  void walk(std::size_t pos, std::vector<LanguageModel::WordId> ids, double score, std::vector<std::string>& tokens,
            bool afterSpelled) {
    if (pos == morse_.size() && !tokens.empty()) {
      std::string text;
      for (const std::string& token : tokens) text += (text.empty() ? "" : " ") + token;
      const double total = score + probability(model_.sentenceEnd(), ids);
      if (!std::isinf(total)) found_.push_back({text, total});
    }
    for (Vocabulary::Index w = 0; w < vocabulary_.size(); ++w) {
      const std::string code = codeOf(std::string(vocabulary_.word(w)));
      if (pos + code.size() > morse_.size() || morse_.compare(pos, code.size(), code) != 0) continue;
      const LanguageModel::WordId id = vocabulary_.modelId(w);
      const double step = scoring_.wordBonus +
                          (id == LanguageModel::kNoWord ? scoring_.unknownWordLogProb : probability(id, ids)) -
                          wordGaps(w, pos, pos + code.size());
      if (std::isinf(step)) continue;
      std::vector<LanguageModel::WordId> next = ids;
      next.push_back(id);
      tokens.emplace_back(vocabulary_.word(w));
      walk(pos + code.size(), next, score + step, tokens, false);
      tokens.pop_back();
    }
    for (std::size_t end = pos + 1; end <= std::min(morse_.size(), pos + speller_.settings().longestSymbols); ++end) {
      auto known = spellings_.find({pos, end});
      if (known == spellings_.end()) known = spellings_.emplace(std::make_pair(pos, end), bestSpelling(pos, end)).first;
      const auto& [spelling, text] = known->second;
      if (std::isinf(spelling) || (vocabulary_.holds(text) && !afterSpelled)) continue;
      std::vector<LanguageModel::WordId> next = ids;
      next.push_back(LanguageModel::kNoWord);
      tokens.push_back(text);
      walk(end, next,
           score + scoring_.wordBonus + (afterSpelled ? scoring_.spelledRunLogProb : scoring_.spelledTokenLogProb) +
               spelling,
           tokens, true);
      tokens.pop_back();
    }
  }

  const LanguageModel& model_;
  const Vocabulary& vocabulary_;
  const ScoringSettings& scoring_;
  const Speller& speller_;
  const std::string& morse_;
  const GapEvidence& gaps_;
  std::vector<Scored> found_;
  // bestSpelling's answers, each worked out once: the walk asks for a stretch on every path that reaches it.
  std::map<std::pair<std::size_t, std::size_t>, std::pair<double, std::string>> spellings_;
};

// Small random models, a character model trained on their words and a few
// digits, some of them listed and a few callsigns learnt, each with a random
// share, a callsign in half the signals, random gap evidence in half the
// rounds: with nothing pruned, the search with spelled tokens
// returns what the literal scorer does, the same sentences with the same
// scores in the same order; and so with slips allowed, when the signal
// needs none.
TEST(SentenceSearch, WithSpelledTokensMatchesTheLiteralScorer) {
  std::mt19937 rng(4242);
  TempDir dir;
  for (int round = 0; round < 40; ++round) {
    const RandomModel made = randomModel(rng, dir, "open" + std::to_string(round));
    const LanguageModel model(made.file.string());
    const Vocabulary vocabulary(model, Alphabet::international());
    std::vector<std::string> trainingText = made.words;
    for (int i = 0; i < 4; ++i) trainingText.push_back(std::to_string(rng() % 100));
    std::vector<WeightedToken> training;
    // Irregular weights, so that no two spellings tie (which one a tie
    // keeps is not part of the contract).
    for (const std::string& token : trainingText) training.push_back({token, 1.0 + (rng() % 100000) / 9973.0});
    // Order 2 at least: with no context, "ei" and "ie" (both "...") tie.
    const CharacterModel characters(Alphabet::international(), training,
                                    2 + rng() % (CharacterModel::kLongestOrder - 1));
    SpellingSettings spelling;
    spelling.longestSymbols = 3 + rng() % 7;
    spelling.spellingsPerPosition = 0;
    spelling.doubtfulGapCost = rng() % 2 == 0 ? 0.0f : 0.5f;
    spelling.unknownGapCost = rng() % 2 == 0 ? 0.1f : 0.5f;
    spelling.listedShare = 0.5f * static_cast<float>(rng() % 3);
    spelling.callsignShare = 0.5f * static_cast<float>(rng() % 3);
    // Listed: some of the words and numbers trained on, and a token of neither.
    std::vector<std::string_view> listed{"qth"};
    for (const std::string& token : trainingText)
      if (rng() % 3 == 0) listed.push_back(token);
    // Callsigns of the shortest codes: a head of e, t or i and 5 or 0, a
    // suffix of one or two of e and t.
    const auto callsign = [&] {
      std::string call{"eti"[rng() % 3], "50"[rng() % 2]};
      for (std::size_t i = 0, n = 1 + rng() % 2; i < n; ++i) call += "et"[rng() % 2];
      return call;
    };
    std::vector<std::string> callsigns;
    for (int i = 0; i < 4; ++i) callsigns.push_back(callsign());
    const Speller speller(characters, spelling, listed, callsigns);
    ScoringSettings scoring;
    scoring.wordBonus = static_cast<float>(rng() % 3) - 1.0f;
    scoring.spelledTokenLogProb = -static_cast<float>(rng() % 6);
    scoring.spelledRunLogProb = -static_cast<float>(rng() % 6);

    std::string morse = randomSentenceSignal(rng, made.words, 1, 2);
    if (rng() % 2 == 0) morse += std::string(Alphabet::international().characterAt(std::to_string(rng() % 10))->code);
    if (rng() % 2 == 0) morse += codeOf(callsign());
    GapEvidence gaps;
    if (rng() % 2 == 0) {
      std::vector<GapEvidence::Costs> costs(morse.size() - 1);
      for (GapEvidence::Costs& cost : costs)
        if (rng() % 3 > 0)
          for (float& kind : cost) kind = 0.5f * static_cast<float>(rng() % 5);
      gaps = GapEvidence(std::move(costs));
    }
    LiteralOpenScorer literal(model, vocabulary, scoring, speller, morse, gaps);
    // Each stretch's best reading, by the speller: the literal best score
    // (two readings may tie, so of its text only that it spells the stretch).
    SpellingTable table;
    for (std::size_t begin = 0; begin < morse.size(); ++begin) {
      speller.spellFrom(morse, begin, &gaps, table);
      for (std::size_t end = begin + 1; end <= table.lastEnd(); ++end) {
        const auto [score, text] = literal.bestSpelling(begin, end);
        if (std::isinf(score)) {
          EXPECT_TRUE(std::isinf(table.score(end)));
          continue;
        }
        EXPECT_NEAR(table.score(end), score, 1e-3) << text;
        std::string code;
        EXPECT_TRUE(Alphabet::international().appendCode(table.text(end), code));
        EXPECT_EQ(code, morse.substr(begin, end - begin));
      }
    }
    const std::vector<Scored> expected = literal.all();
    SearchSettings settings = unprunedSettings(1 + rng() % 10);
    const SearchContext context{0, {{}, &speller}, &gaps};
    for (const std::size_t slips : {std::size_t{0}, std::size_t{1}}) {
      if (slips == 1) {
        settings.maxSlips = 1;
        scoring.slips.flipped = scoring.slips.dropped = scoring.slips.added = scoring.slips.gap =
            GapEvidence::kImpossible;
      }
      SCOPED_TRACE(slips == 0 ? "exact search" : "search with slips");
      expectTheBestOf(bestSentences(morse, vocabulary, model, scoring, settings, context), expected, settings.best,
                      vocabulary, morse);
    }
  }
}

// The callsign model counts the parts of the callsigns it learns from
// apart: the head (a new one as often as Witten-Bell says, its characters
// any alike), the suffix's length (its letters any alike), the mark; what
// it makes sums to one, and a part's kind it never saw is impossible.
TEST(CallsignModel, CountsTheParts) {
  const CallsignModel callsigns({"k1abc", "k1ab", "w2xy/p", "k1a", "hello", "599"});
  const double impossible = -std::numeric_limits<double>::infinity();
  // Two distinct heads in four callsigns: a new head a third of the time;
  // every prefix one character long, one of the 26 letters, then a digit.
  const double newHead = 1.0 / 3 / 26 / 10;
  EXPECT_NEAR(callsigns.logProb("k1xyz"),
              std::log(2.0 / 3 * 0.75 + newHead) + std::log(0.25) - 3 * std::log(26.0) + std::log(0.75), 1e-9);
  EXPECT_NEAR(callsigns.logProb("w2q/p"),
              std::log(2.0 / 3 * 0.25 + newHead) + std::log(0.25) - std::log(26.0) + std::log(0.25), 1e-9);
  EXPECT_NEAR(callsigns.logProb("n7ab"), std::log(newHead) + std::log(0.5) - 2 * std::log(26.0) + std::log(0.75),
              1e-9);
  for (const char* never : {"kh1abc", "k1abcd", "k1ab/m", "599", "hello", "k1", "k1ab/"})
    EXPECT_EQ(callsigns.logProb(never), impossible) << never;
  // Every head: the known ones, and the new ones of one letter and a digit.
  double heads = (26 * 10 - static_cast<double>(callsigns.heads().size())) * std::exp(callsigns.newHeadLogProb(1));
  for (const CallsignModel::Part& head : callsigns.heads()) heads += std::exp(head.logProb);
  double suffixes = 0;
  for (std::size_t letters = 1; letters <= CallsignModel::kLongestSuffix; ++letters)
    suffixes += std::exp(callsigns.suffixLogProb(letters)) * std::pow(26.0, static_cast<double>(letters));
  double marks = 0;
  for (const CallsignModel::Part& mark : callsigns.marks()) marks += std::exp(mark.logProb);
  EXPECT_NEAR(heads * suffixes * marks, 1.0, 1e-9);
  EXPECT_EQ(CallsignModel().logProb("k1abc"), impossible);
}

// A callsign with a mark, its letter gaps written: read as the callsign
// model makes it, with its share, where the character model, which never
// saw one, makes it far less likely.
TEST(Speller, ReadsACallsignWithItsMark) {
  const CharacterModel characters(Alphabet::international(), {{"the", 10}, {"and", 5}}, 3);
  SpellingSettings settings;
  settings.callsignShare = 0.5f;
  const std::vector<std::string> callsigns{"k1a/p", "k1bc", "w2xy/p", "w2z"};
  const Speller speller(characters, settings, {}, callsigns);
  std::string code;
  std::vector<std::uint32_t> starts;
  ASSERT_TRUE(Alphabet::international().appendCode("k1a/p", code, &starts));
  std::vector<GapEvidence::Costs> costs(code.size() - 1, {0, GapEvidence::kImpossible, GapEvidence::kImpossible});
  for (const std::uint32_t start : starts) costs[start - 1] = {GapEvidence::kImpossible, 0, GapEvidence::kImpossible};
  const GapEvidence gaps(std::move(costs));
  SpellingTable table;
  speller.spellFrom(code, 0, &gaps, table);
  EXPECT_EQ(table.text(code.size()), "k1a/p");
  const double expected = std::log(0.5) + CallsignModel(callsigns).logProb("k1a/p");
  EXPECT_NEAR(table.score(code.size()), expected, 1e-4);
  EXPECT_GT(expected, characters.tokenLogProb("k1a/p") + 5);
}

// The character model gives every character and the end a probability, and
// they add up to one after any characters, at every order.
TEST(CharacterModel, EachContextSumsToOne) {
  const std::vector<WeightedToken> training{{"k1abc", 3}, {"599", 2}, {"the", 10}, {"<ar>", 1}};
  std::mt19937 rng(5);
  for (std::size_t order = 1; order <= CharacterModel::kLongestOrder; ++order) {
    SCOPED_TRACE(order);
    const CharacterModel characters(Alphabet::international(), training, order);
    for (int round = 0; round < 20; ++round) {
      CharacterModel::State state = characters.start();
      for (int i = round % 6; i > 0; --i)
        state = characters.then(state, static_cast<CharacterModel::Symbol>(rng() % characters.boundary()));
      double total = 0;
      for (CharacterModel::Symbol next = 0; next <= characters.boundary(); ++next)
        total += std::exp(characters.logProb(state, next));
      EXPECT_NEAR(total, 1.0, 1e-4);
    }
    if (order > 1) {
      EXPECT_GT(characters.tokenLogProb("k1abc"), characters.tokenLogProb("c1kba"));
      EXPECT_GT(characters.tokenLogProb("599"), characters.tokenLogProb("959"));
    }
    EXPECT_EQ(characters.tokenLogProb("caf\xc3\xa9"), -std::numeric_limits<double>::infinity());
  }
  EXPECT_THROW(CharacterModel(Alphabet::international(), training, 0), std::invalid_argument);
  EXPECT_THROW(CharacterModel(Alphabet::international(), training, CharacterModel::kLongestOrder + 1),
               std::invalid_argument);
}

// A model of four characters sees a short token whole: "pse" ends a token
// far likelier than "pseudo" goes on from it, where a trigram model, seeing
// only "se", ends it less likely than the words whose "se" goes on.
TEST(CharacterModel, AHigherOrderSeesAShortTokensEnd) {
  const std::vector<WeightedToken> training{{"pse", 5}, {"pseudo", 1}, {"set", 20}, {"base", 3}, {"sea", 20}};
  const CharacterModel trigram(Alphabet::international(), training, 3);
  const CharacterModel fourGram(Alphabet::international(), training, 4);
  EXPECT_GT(fourGram.tokenLogProb("pse"), trigram.tokenLogProb("pse"));
  EXPECT_GT(fourGram.tokenLogProb("pse"), fourGram.tokenLogProb("pseudo"));
  // States the model cannot tell apart are one: a trigram model forgets
  // the third character back.
  const auto p = static_cast<CharacterModel::Symbol>(Alphabet::international().characterAt("p") -
                                                     Alphabet::international().characters().data());
  const auto s = static_cast<CharacterModel::Symbol>(Alphabet::international().characterAt("s") -
                                                     Alphabet::international().characters().data());
  EXPECT_EQ(trigram.then(trigram.then(trigram.start(), p), s),
            trigram.then(trigram.then(trigram.then(trigram.start(), s), p), s));
  EXPECT_NE(fourGram.then(fourGram.then(fourGram.start(), p), s),
            fourGram.then(fourGram.then(fourGram.then(fourGram.start(), s), p), s));
}

// Witten-Bell worked out literally: each character of each token counted on
// its own, every context's counts kept apart by order.
class LiteralCharacterModel {
 public:
  using Symbol = CharacterModel::Symbol;
  LiteralCharacterModel(const std::vector<WeightedToken>& tokens, std::size_t order, Symbol boundary)
      : order_(order), boundary_(boundary) {
    const Alphabet& alphabet = Alphabet::international();
    for (const WeightedToken& token : tokens) {
      if (!(token.weight > 0) || !alphabet.spells(token.text)) continue;
      std::vector<Symbol> symbols(kLongestOrder, boundary);
      for (std::size_t at = 0; at < token.text.size();) {
        const MorseCharacter* character = alphabet.characterAt(token.text.substr(at));
        symbols.push_back(static_cast<Symbol>(character - alphabet.characters().data()));
        at += character->text.size();
      }
      symbols.push_back(boundary);
      for (std::size_t at = kLongestOrder; at < symbols.size(); ++at)
        for (std::size_t n = 1; n <= order; ++n) {
          const std::vector<Symbol> context(symbols.begin() + static_cast<std::ptrdiff_t>(at - (n - 1)),
                                            symbols.begin() + static_cast<std::ptrdiff_t>(at));
          counts_[context][symbols[at]] += token.weight;
        }
    }
  }
  // ln P(next | the characters before it, the last at the back).
  double logProb(const std::vector<Symbol>& before, Symbol next) const {
    double probability = 1.0 / (static_cast<double>(boundary_) + 1);
    for (std::size_t n = 1; n <= order_; ++n) {
      const std::vector<Symbol> context(before.end() - static_cast<std::ptrdiff_t>(n - 1), before.end());
      const auto found = counts_.find(context);
      if (found == counts_.end()) continue;
      double total = 0;
      for (const auto& [symbol, count] : found->second) total += count;
      const auto seen = found->second.find(next);
      const double types = static_cast<double>(found->second.size());
      probability = ((seen == found->second.end() ? 0.0 : seen->second) + types * probability) / (total + types);
    }
    return std::log(probability);
  }
  static constexpr std::size_t kLongestOrder = CharacterModel::kLongestOrder;

 private:
  std::size_t order_;
  Symbol boundary_;
  std::map<std::vector<Symbol>, std::map<Symbol, double>> counts_;
};

// Training counts the shared beginnings of neighbouring tokens once; the
// probabilities must be those of counting every character on its own,
// whatever the tokens' order: sorted (most beginnings shared), shuffled,
// with repeats, weights of zero and tokens the alphabet does not spell.
TEST(CharacterModel, TrainsAsCountingEveryCharacterOnItsOwn) {
  const std::string letters = "etan1";
  std::mt19937 rng(17);
  for (int trial = 0; trial < 40; ++trial) {
    SCOPED_TRACE(trial);
    std::vector<std::string> texts;
    for (int i = 0; i < 30; ++i) {
      std::string text;
      for (std::size_t length = 1 + rng() % 5; text.size() < length;) text += letters[rng() % letters.size()];
      texts.push_back(text);
    }
    texts.push_back("caf\xc3\xa9");
    if (trial % 2 == 0) std::sort(texts.begin(), texts.end());
    std::vector<WeightedToken> training;
    for (const std::string& text : texts)
      training.push_back({text, rng() % 7 == 0 ? 0.0 : std::uniform_real_distribution<double>(0.1, 5)(rng)});
    const std::size_t order = 1 + trial % CharacterModel::kLongestOrder;
    const CharacterModel characters(Alphabet::international(), training, order);
    const LiteralCharacterModel literal(training, order, characters.boundary());
    for (int round = 0; round < 30; ++round) {
      CharacterModel::State state = characters.start();
      std::vector<CharacterModel::Symbol> before(CharacterModel::kLongestOrder, characters.boundary());
      for (int i = round % 6; i > 0; --i) {
        const std::string_view letter(&letters[rng() % letters.size()], 1);
        const auto symbol = static_cast<CharacterModel::Symbol>(Alphabet::international().characterAt(letter) -
                                                                Alphabet::international().characters().data());
        state = characters.then(state, symbol);
        before.push_back(symbol);
      }
      for (CharacterModel::Symbol next = 0; next <= characters.boundary(); ++next)
        ASSERT_NEAR(characters.logProb(state, next), literal.logProb(before, next), 1e-5) << next;
    }
  }
}

TEST(SentenceSearch, ContextAndEndsOfTheSignal) {
  const LanguageModel model(TEST_DATA "/tiny.arpa");
  const Vocabulary vocabulary(model);
  const SearchSettings settings;
  const ScoringSettings scoring;
  const std::string morse = codeOf("thecatsat");

  const std::vector<ScoredSentence> whole = bestSentences(morse, vocabulary, model, scoring, settings);
  ASSERT_FALSE(whole.empty());
  EXPECT_EQ(sentenceText(whole[0], vocabulary), "the cat sat");

  // Nothing left after the context: one empty sentence; past the end: none.
  const auto atEnd = bestSentences(morse, vocabulary, model, scoring, settings, {morse.size(), {}});
  ASSERT_EQ(atEnd.size(), 1u);
  EXPECT_TRUE(atEnd[0].words.empty());
  EXPECT_TRUE(bestSentences(morse, vocabulary, model, scoring, settings, {morse.size() + 1, {}}).empty());
  EXPECT_TRUE(bestSentences(".x", vocabulary, model, scoring, settings).empty());
}

TEST(Vocabulary, MatchesAtAgreesWithAScanOfEveryWord) {
  const LanguageModel model(TEST_DATA "/tiny.arpa");
  Vocabulary vocabulary(model);
  std::string extra = "dog Dog d0g cat tee";
  std::FILE* in = fmemopen(extra.data(), extra.size(), "r");
  EXPECT_EQ(vocabulary.addWords(in), 2u);  // dog and tee; cat is the model's, the others hold other bytes
  std::fclose(in);
  EXPECT_EQ(vocabulary.modelId(static_cast<Vocabulary::Index>(vocabulary.size() - 1)), LanguageModel::kNoWord);

  std::mt19937 rng(5);
  std::vector<Vocabulary::Match> matches;
  for (int round = 0; round < 300; ++round) {
    std::string morse;
    morse = randomSignal(rng, rng() % 14);
    const std::size_t pos = morse.empty() ? 0 : rng() % (morse.size() + 1);
    matches.clear();
    vocabulary.matchesAt(morse, pos, matches);
    std::multiset<std::string> walked;
    for (const auto& match : matches)
      for (const auto* w = match.begin; w != match.end; ++w) {
        EXPECT_EQ(match.length, vocabulary.codeLength(*w));
        walked.insert(std::string(vocabulary.word(*w)));
      }
    std::multiset<std::string> scanned;
    for (Vocabulary::Index w = 0; w < vocabulary.size(); ++w) {
      const std::string code = codeOf(std::string(vocabulary.word(w)));
      if (pos + code.size() <= morse.size() && morse.compare(pos, code.size(), code) == 0)
        scanned.insert(std::string(vocabulary.word(w)));
    }
    EXPECT_EQ(walked, scanned) << morse << " at " << pos;
  }
}

// The scanner finds, after each byte, exactly the words whose code ends
// there and starts at or after where scanning began, longest first.
TEST(Vocabulary, ScannerAgreesWithAScanOfEveryWord) {
  const LanguageModel model(TEST_DATA "/tiny.arpa");
  std::mt19937 rng(9);
  std::vector<std::string> pool = {"e", "t", "ee", "et", "te", "a", "at", "eat", "tea", "the", "cat",
                                   "m", "i", "is", "sos", "eeeeeeee", "etetetet", "hi", "s", "o"};
  std::vector<Vocabulary::Match> matches;
  for (int round = 0; round < 200; ++round) {
    std::vector<std::string_view> words;
    for (const std::string& w : pool)
      if (rng() % 2) words.push_back(w);
    const Vocabulary vocabulary(model, words);
    std::string morse;
    morse = randomSignal(rng, rng() % 40, "..............................------------------------x");
    Vocabulary::Scanner scanner(vocabulary);
    std::size_t lastOther = 0;  // no code spans a byte other than a dot or a dash
    for (std::size_t end = 1; end <= morse.size(); ++end) {
      scanner.advance(morse[end - 1]);
      if (morse[end - 1] == 'x') lastOther = end;
      matches.clear();
      scanner.matchesHere(matches);
      std::multiset<std::string> found;
      std::size_t previousLength = SIZE_MAX;
      for (const auto& match : matches) {
        EXPECT_LT(match.length, previousLength);
        previousLength = match.length;
        for (const auto* w = match.begin; w != match.end; ++w) {
          EXPECT_EQ(match.length, vocabulary.codeLength(*w));
          found.insert(std::string(vocabulary.word(*w)));
        }
      }
      std::multiset<std::string> expected;
      for (Vocabulary::Index w = 0; w < vocabulary.size(); ++w) {
        const std::string code = codeOf(std::string(vocabulary.word(w)));
        if (code.size() <= end - lastOther && morse.compare(end - code.size(), code.size(), code) == 0)
          expected.insert(std::string(vocabulary.word(w)));
      }
      EXPECT_EQ(found, expected) << morse << " ending at " << end;
      EXPECT_LE(scanner.reach(), end - lastOther);
    }
  }
}

TEST(LanguageModelFile, MissingAndUnreadableFilesAreNamed) {
  try {
    LanguageModel model("/nonexistent/model.lm");
    FAIL();
  } catch (const ModelError& error) {
    EXPECT_NE(std::string(error.what()).find("\"/nonexistent/model.lm\""), std::string::npos);
  }
  EXPECT_THROW(LanguageModel(TEST_DATA "/../CMakeLists.txt"), ModelError);
}

}  // namespace

// A stretch whose every gap is sure runs past the longest a spelling
// covers when the signal is whole, read as written, and only from where a
// word gap may be: a ten-digit number between word gaps, its letter gaps
// written.
TEST(Speller, ReadsASureStretchPastTheLongestAsWritten) {
  const CharacterModel characters(Alphabet::international(), {{"the", 10}, {"599", 5}}, 3);
  SpellingSettings settings;
  settings.longestSymbols = 12;
  const Speller speller(characters, settings);
  std::string morse;
  std::vector<std::uint32_t> starts;
  ASSERT_TRUE(Alphabet::international().appendCode("e1234567890", morse, &starts));
  std::vector<GapEvidence::Costs> costs(morse.size() - 1, {0, GapEvidence::kImpossible, GapEvidence::kImpossible});
  for (const std::uint32_t start : starts) costs[start - 1] = {GapEvidence::kImpossible, 0, GapEvidence::kImpossible};
  costs[0] = {GapEvidence::kImpossible, GapEvidence::kImpossible, 0};  // a word gap after the e
  const GapEvidence gaps(std::move(costs));
  SpellingTable table;
  speller.spellFrom(morse, 1, &gaps, table, true);
  EXPECT_EQ(table.lastEnd(), morse.size());
  EXPECT_EQ(table.text(morse.size()), "1234567890");
  EXPECT_NEAR(table.score(morse.size()), characters.tokenLogProb("1234567890"), 1e-3);
  for (std::size_t end = 14; end < morse.size(); ++end) EXPECT_TRUE(std::isinf(table.score(end))) << end;
  // Not while more symbols may come, nor from inside the number.
  speller.spellFrom(morse, 1, &gaps, table, false);
  EXPECT_EQ(table.lastEnd(), 13u);
  speller.spellFrom(morse, 6, &gaps, table, true);
  EXPECT_EQ(table.lastEnd(), 18u);
}
