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
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "language_model.hpp"
#include "alphabet.hpp"
#include "sentence_search.hpp"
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
    const LanguageModel::WordId last = ids.back();
    const LanguageModel::WordId before = last == LanguageModel::kNoWord ? LanguageModel::kNoWord : ids[ids.size() - 2];
    return model_.logProb(id, before, last);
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
  settings.statesPerPosition = settings.statesForSentences = settings.statesPerSlipCount = 100000000;
  settings.width = settings.slipWidth = std::numeric_limits<float>::infinity();
  return settings;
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

    ASSERT_EQ(found.size(), std::min(settings.best, expected.size())) << morse;
    std::map<std::string, double> scoreOf;
    for (const Scored& s : expected) scoreOf[s.text] = s.score;
    std::set<std::string> seen;
    for (std::size_t i = 0; i < found.size(); ++i) {
      const std::string text = sentenceText(found[i], vocabulary);
      ASSERT_TRUE(seen.insert(text).second) << "duplicate " << text;
      ASSERT_TRUE(scoreOf.count(text)) << "not a decoding: " << text;
      EXPECT_NEAR(found[i].score, scoreOf[text], 1e-3) << text;
      EXPECT_NEAR(found[i].score, expected[i].score, 1e-3) << "rank " << i << " of " << morse;
    }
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
    settings.statesPerSlipCount = 1 + rng() % 2;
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
  const WordHistory afterThe = WordHistory::beginSentence().then(indexOf("the"));
  const WordHistory afterTheCat = afterThe.then(indexOf("cat"));
  const std::vector<ScoredSentence> rest =
      bestSentences(morse, vocabulary, model, scoring, settings, {codeOf("thecat").size(), afterTheCat});
  ASSERT_FALSE(rest.empty());
  EXPECT_EQ(sentenceText(rest[0], vocabulary), "sat");
  const std::vector<ScoredSentence> whole = bestSentences(morse, vocabulary, model, scoring, settings);
  ASSERT_EQ(sentenceText(whole[0], vocabulary), "the cat sat");
  const double decided = scorer.word(indexOf("the"), WordHistory::beginSentence()) + scorer.word(indexOf("cat"), afterThe);
  EXPECT_NEAR(rest[0].score, whole[0].score - decided, 1e-4);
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
        bestSentences(morse, vocabulary, model, scoring, settings, {0, WordHistory::beginSentence(), &gaps});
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
        if (i < n) cost[e + 1][i + 1][j] = std::min(cost[e + 1][i + 1][j], here + costs.added);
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
    scoring.slips = {4.0f + static_cast<float>(rng() % 3), 4.5f, 5.0f, 6.0f, 1.0f, {}};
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
    // Half the rounds know each symbol's own flip cost, as a recording does.
    if (rng() % 2 == 0)
      for (std::size_t at = 0; at < morse.size(); ++at) scoring.slips.flippedAt.push_back(0.5f * static_cast<float>(rng() % 16));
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
// second best sentence goes missing; and a symbol sure of its reading may
// be cheaper to drop and add than to flip. These seeds found both with one
// or two sentences wanted.
TEST(SentenceSearch, WithSlipsTheSecondSentenceIsNotCrowdedOutByLayings) {
  for (const unsigned seed : {1u, 3u}) expectSlipSearchMatchesTheLiteralScorer(seed, 2000, 1, 2);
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
  const auto atEnd = bestSentences(morse, vocabulary, model, scoring, settings, {morse.size()});
  ASSERT_EQ(atEnd.size(), 1u);
  EXPECT_TRUE(atEnd[0].words.empty());
  EXPECT_TRUE(bestSentences(morse, vocabulary, model, scoring, settings, {morse.size() + 1}).empty());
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
