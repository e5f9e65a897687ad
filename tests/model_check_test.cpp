// Model files from anywhere: the checks that stand between a file and the
// library's readers, and the reading of a checked model.

#include <gtest/gtest.h>

#include <sphinxbase/err.h>
#include <sphinxbase/logmath.h>
#include <sphinxbase/ngram_model.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "language_model.hpp"
#include "model_check.hpp"
#include "test_support.hpp"

namespace fs = std::filesystem;

namespace {

// Read once during static initialisation from the TEST_DATA directory; it is the text of the small
// model used throughout.
const std::string kTiny = readFile(fs::path(TEST_DATA) / "tiny.arpa");

const std::string kHeader = "\\data\\\nngram 1=3\nngram 2=1\nngram 3=1\n\n";
const std::string kUnigrams = "\\1-grams:\n-1 <s> -0.5\n-1 the -0.5\n-1 dog\n\n";

struct Case {
  const char* name;
  std::string text;
  std::string reason;  // "" when the text must be accepted
};

std::vector<Case> arpaCases() {
  return {
      {"complete", kHeader + kUnigrams + "\\2-grams:\n-1 <s> the\n\\3-grams:\n-1 <s> the dog\n\\end\\\n", ""},
      {"comments_blank_lines_and_crlf",
       "# made by hand\r\n" + kHeader + kUnigrams + "\\2-grams:\r\n\t-1 <s> the  -0.2\r\n\n# note\n\\3-grams:\n-1 <s> the dog\n\\end\\\n", ""},
      {"history_missing", kHeader + kUnigrams + "\\2-grams:\n-1 the dog\n\\3-grams:\n-1 <s> the dog\n\\end\\\n",
       "line 14: the history of this 3-gram is not listed"},
      {"more_unigrams_than_counted",
       "\\data\\\nngram 1=2\n\\1-grams:\n-1 a\n-1 b\n-1 c\n\\end\\\n",
       "line 6: the \\1-grams: section lists more n-grams than \"ngram 1=2\" says"},
      {"fewer_bigrams_than_counted",
       "\\data\\\nngram 1=2\nngram 2=2\n\\1-grams:\n-1 a\n-1 b\n\\2-grams:\n-1 a b\n\\end\\\n",
       "line 9: the \\2-grams: section lists fewer n-grams than \"ngram 2=2\" says"},
      {"word_not_a_unigram", "\\data\\\nngram 1=1\nngram 2=1\n\\1-grams:\n-1 a\n\\2-grams:\n-1 a b\n\\end\\\n",
       "line 7: the word \"b\" is not among the 1-grams"},
      {"bigram_twice", "\\data\\\nngram 1=1\nngram 2=2\n\\1-grams:\n-1 a\n\\2-grams:\n-1 a a\n-2 a a\n\\end\\\n",
       "line 8: this 2-gram is listed twice"},
      {"no_end_mark", "\\data\\\nngram 1=1\n\\1-grams:\n-1 a\n", "the file ends without \\end\\"},
      {"probability_not_a_number", "\\data\\\nngram 1=1\n\\1-grams:\nx a\n\\end\\\n",
       "line 4: a probability or back-off that is not a number"},
      {"infinite_back_off", "\\data\\\nngram 1=1\n\\1-grams:\n-1 a inf\n\\end\\\n",
       "line 4: a probability or back-off that is not a number"},
      {"too_many_fields", "\\data\\\nngram 1=1\n\\1-grams:\n-1 a -1 -1\n\\end\\\n",
       "line 4: expected a probability, 1 word(s) and an optional back-off"},
      {"zero_count", "\\data\\\nngram 1=0\n\\1-grams:\n\\end\\\n",
       "line 2: expected \"ngram 1=COUNT\" with a count from 1"},
      {"orders_out_of_sequence", "\\data\\\nngram 1=1\nngram 3=1\n",
       "line 3: expected \"ngram 2=COUNT\" with a count from 1"},
      {"six_orders",
       "\\data\\\nngram 1=1\nngram 2=1\nngram 3=1\nngram 4=1\nngram 5=1\nngram 6=1\n", "line 7: more than 5 orders"},
      {"nul_byte", std::string("\\data\\\nngram 1=1\n\\1-grams:\n-1 a\0b\n\\end\\\n", 38),
       "line 4: a control byte"},
      {"ends_in_the_counts", "\\data\\\nngram 1=1\n", "the file ends in the \\data\\ section"},
  };
}

class Arpa : public testing::TestWithParam<Case> {};

TEST_P(Arpa, IsAcceptedOrRefusedWithItsReason) {
  EXPECT_EQ(modelProblem(GetParam().text), GetParam().reason);
}

INSTANTIATE_TEST_SUITE_P(Texts, Arpa, testing::ValuesIn(arpaCases()),
                         [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// The DMP bytes are given an explicit length so their embedded NULs are kept; the gzip and DMP
// texts each get their own reason rather than the generic one.
TEST(ModelCheck, RefusesWhatIsNoModelByName) {
  EXPECT_EQ(modelProblem(""), "not a language model (neither ARPA text nor Sphinx binary)");
  EXPECT_EQ(modelProblem("the quick brown fox"), "not a language model (neither ARPA text nor Sphinx binary)");
  EXPECT_EQ(modelProblem("\x1f\x8b\x08\x00 rest"), "compressed models are not read; decompress it first");
  EXPECT_EQ(modelProblem(std::string("\x11\0\0\0Darpa Trigram LM\0", 21)),
            "the old DMP format is not read; convert it to ARPA or binary with sphinx_lm_convert");
  EXPECT_EQ(modelProblem(kTiny), "");
}

// The tiny model (or another ARPA text) in the library's own binary format,
// written by the library.
std::string tinyBinary(const TempDir& dir, const std::string& text = kTiny) {
  // Builds the binary with the library itself: the text is written to the directory, read as ARPA,
  // written back as NGRAM_BIN, and the resulting file's bytes are returned.
  err_set_logfp(nullptr);
  logmath_t* logMath = logmath_init(1.0001, 0, 0);
  const std::string arpa = (dir.path() / "tiny.arpa").string();
  const std::string binary = (dir.path() / "tiny.bin").string();
  writeFile(arpa, text);
  ngram_model_t* model = ngram_model_read(nullptr, arpa.c_str(), NGRAM_ARPA, logMath);
  // EXPECT rather than ASSERT, since gtest's ASSERT macros return from the enclosing function and
  // so need one returning void.
  EXPECT_NE(model, nullptr);
  EXPECT_EQ(ngram_model_write(model, binary.c_str(), NGRAM_BIN), 0);
  ngram_model_free(model);
  logmath_free(logMath);
  return readFile(binary);
}

TEST(TrieBinary, TheLibrarysOwnFileIsAcceptedAndEveryCutIsRefused) {
  TempDir dir;
  const std::string bytes = tinyBinary(dir);
  ASSERT_EQ(modelProblem(bytes), "");
  // Every cut outside the quantisation tables, and every 4 KiB within them.
  const std::size_t tables = kTrieBinaryHeader.size() + 1 + 4 * 3 + 4;
  // The tables follow the header, a 1-byte order, three 4-byte counts and 4 more bytes. Lengths
  // step by 4096 inside the tables and by 1 elsewhere, up to one byte short of the whole file.
  const std::size_t tablesEnd = tables + 4 * 65536 * 3;
  for (std::size_t length = 0; length < bytes.size(); length += length >= tables && length < tablesEnd ? 4096 : 1)
    EXPECT_NE(modelProblem(bytes.substr(0, length)), "") << "cut at " << length;
  // A single byte appended past the end is refused with its own reason.
  EXPECT_EQ(modelProblem(bytes + '\0'), "longer than its header says");
}

TEST(TrieBinary, TheDefaultModelIsAcceptedWholeAndRefusedCutShort) {
  if (!fs::exists(kDefaultModelPath)) GTEST_SKIP() << "pocketsphinx-en-us not installed";
  const std::string bytes = readFile(kDefaultModelPath);
  EXPECT_EQ(modelProblem(bytes), "");
  // Per the expected reasons, 27000000 bytes stop inside the word list, while half the file or its
  // first KiB fall short of the n-grams the header counts.
  EXPECT_EQ(modelProblem(bytes.substr(0, 27000000)), "cut short in its word list");
  EXPECT_EQ(modelProblem(bytes.substr(0, bytes.size() / 2)), "cut short: its header promises more n-grams than it holds");
  EXPECT_EQ(modelProblem(bytes.substr(0, 1024)), "cut short: its header promises more n-grams than it holds");
}

TEST(TrieBinary, RefusesHeadersAndLinksOutOfRange) {
  TempDir dir;
  const std::string bytes = tinyBinary(dir);
  const std::size_t orderAt = kTrieBinaryHeader.size();
  std::string badOrder = bytes;
  badOrder[orderAt] = 9;
  EXPECT_EQ(modelProblem(badOrder), "an order of 9 in its header");
  std::string noUnigrams = bytes;
  // Zeroes the four bytes after the order byte, the first of the three counts.
  for (int i = 1; i <= 4; ++i) noUnigrams[orderAt + static_cast<std::size_t>(i)] = 0;
  EXPECT_EQ(modelProblem(noUnigrams), "an n-gram count in its header out of range");
  // The first unigram's link to its bigrams, past every bigram.
  const std::size_t unigrams = orderAt + 1 + 4 * 3 + 4 + 4 * 65536 * 3;
  std::string badLink = bytes;
  // Unigram records are 12 bytes, with the link to their bigrams at offset 8; 0x7f goes into the
  // last byte of the first record's link.
  badLink[unigrams + 8 + 3] = '\x7f';
  EXPECT_EQ(modelProblem(badLink), "the 2-gram links are out of order or out of range");

  // No unigram leads to a bigram, so the first bigram alone leads on, past
  // every trigram: with no second link to compare it with, it is still
  // bounded. (Two trigrams, so that two bits can point past them.)
  std::string twoTrigrams = kTiny;
  // Drops one trigram line and lowers its count to match, so the library writes a binary with two
  // trigrams, as the ASSERT below checks.
  twoTrigrams.replace(twoTrigrams.find("ngram 3=3"), 9, "ngram 3=2");
  twoTrigrams.erase(twoTrigrams.find("-0.2000 cat sat at\n"), 19);
  std::string lonelyLink = tinyBinary(dir, twoTrigrams);
  ASSERT_EQ(modelProblem(lonelyLink), "");
  std::uint32_t counts[3];
  std::memcpy(counts, lonelyLink.data() + orderAt + 1, sizeof counts);
  ASSERT_EQ(counts[2], 2u);
  // Zeroes the link of all counts[0] + 1 unigram records, including the one after the last
  // unigram; the file is still accepted.
  for (std::uint32_t u = 0; u <= counts[0]; ++u) std::memset(&lonelyLink[unigrams + 12 * u + 8], 0, 4);
  EXPECT_EQ(modelProblem(lonelyLink), "");
  // Bigram records are bit-packed: the word takes bit_width(counts[0]) bits, then 32 bits of
  // weights, then a trigram link bit_width(counts[2]) bits wide. With counts[2] == 2 the link is 2
  // bits, and setting both makes it 3, past both trigrams.
  const auto nextBits = static_cast<unsigned>(std::bit_width(counts[2]));
  const std::size_t bigrams = unigrams + 12 * (std::size_t{counts[0]} + 1);
  const std::size_t nextAt = std::bit_width(counts[0]) + 32;  // past the word and the weights
  for (unsigned bit = 0; bit < nextBits; ++bit)
    lonelyLink[bigrams + (nextAt + bit) / 8] |= static_cast<char>(1u << ((nextAt + bit) % 8));
  EXPECT_EQ(modelProblem(lonelyLink), "the 3-gram links are out of order or out of range");
}

// The same model is loaded from its ARPA text and from the binary written from it. Word ids must
// agree, and so must the log probability of "cat" after "<s> the", whose history is given newest
// first.
TEST(LanguageModel, ReadsTheBinaryAsTheTextAndScoresAlike) {
  TempDir dir;
  const std::string binary = (dir.path() / "tiny.bin").string();
  writeFile(binary, tinyBinary(dir));
  const LanguageModel text((fs::path(TEST_DATA) / "tiny.arpa").string());
  const LanguageModel packed(binary);
  const LanguageModel::WordId the = text.id("the");
  const LanguageModel::WordId cat = text.id("cat");
  ASSERT_EQ(packed.id("the"), the);
  const std::vector<LanguageModel::WordId> history{the, text.sentenceStart()};
  EXPECT_NEAR(text.logProb(cat, history), packed.logProb(cat, history), 0.01);
}

// A random back-off model of `order` over a few words, as the format wants
// it (every n-gram's history and its shorter ending listed too), kept as
// log10 probabilities and back-off weights by n-gram for a literal scorer.
struct RandomModel {
  struct Entry {
    double probability;
    double backoff;
  };
  std::map<std::vector<std::string>, Entry> ngrams;
  std::vector<std::string> words;
  std::string arpa;

  // <s> is added only as a unigram, with log10 probability -99, so it can only ever start a
  // history.
  RandomModel(int order, std::mt19937& rng) : words{"a", "b", "c", "d", "e", "</s>"} {
    std::uniform_real_distribution<double> logProb(-2.5, -0.1);
    std::vector<std::vector<std::vector<std::string>>> byOrder;
    // Drawn again until the top order holds an n-gram, so every count written in the header is at
    // least 1; zero_count shows that a count of 0 is refused.
    do byOrder = randomNgrams(order, rng);
    while (byOrder.back().empty());
    arpa = "\\data\\\n";
    for (std::size_t n = 0; n < byOrder.size(); ++n)
      arpa += "ngram " + std::to_string(n + 1) + "=" + std::to_string(byOrder[n].size()) + "\n";
    for (std::size_t n = 0; n < byOrder.size(); ++n) {
      arpa += "\n\\" + std::to_string(n + 1) + "-grams:\n";
      for (const auto& ngram : byOrder[n]) {
        // Back-offs go only to orders below the top and are a third of a draw, between about -0.83
        // and -0.03. The map keeps exact doubles while std::to_string writes six decimals, a
        // rounding far inside the 1e-3 tolerance.
        const Entry entry{ngram == std::vector<std::string>{"<s>"} ? -99.0 : logProb(rng),
                          n + 1 < byOrder.size() ? logProb(rng) / 3 : 0.0};
        ngrams[ngram] = entry;
        arpa += std::to_string(entry.probability);
        for (const std::string& w : ngram) arpa += " " + w;
        if (n + 1 < byOrder.size()) arpa += " " + std::to_string(entry.backoff);
        arpa += "\n";
      }
    }
    arpa += "\n\\end\\\n";
  }

  // N-grams by order, each extending a listed history by a word whose
  // shorter ending is listed too.
  std::vector<std::vector<std::vector<std::string>>> randomNgrams(int order, std::mt19937& rng) const {
    std::vector<std::vector<std::vector<std::string>>> byOrder(static_cast<std::size_t>(order));
    for (const std::string& w : words) byOrder[0].push_back({w});
    byOrder[0].push_back({"<s>"});
    for (std::size_t n = 1; n < byOrder.size(); ++n)
      for (const auto& history : byOrder[n - 1]) {
        if (history.back() == "</s>") continue;
        for (const std::string& w : words) {
          std::vector<std::string> ngram = history;
          ngram.push_back(w);
          const std::vector<std::string> ending(ngram.begin() + 1, ngram.end());
          // A candidate is kept on a coin flip; above bigrams it also needs its ending, the n-gram
          // without its first word, listed one order down. A bigram's ending is a single word,
          // always listed, so that search is skipped.
          if (rng() % 2 == 0 && (n == 1 || std::find(byOrder[n - 1].begin(), byOrder[n - 1].end(), ending) !=
                                               byOrder[n - 1].end()))
            byOrder[n].push_back(ngram);
        }
      }
    return byOrder;
  }

  // ln P(word | history), history oldest first, by the back-off rule itself.
  double literal(std::vector<std::string> history, const std::string& word) const {
    std::vector<std::string> ngram = history;
    ngram.push_back(word);
    // A listed n-gram gives its log10 probability, times ln 10 to make it natural.
    if (const auto found = ngrams.find(ngram); found != ngrams.end()) return found->second.probability * std::log(10.0);
    const auto context = ngrams.find(history);
    // Otherwise the history's back-off applies (0 when the history is unlisted) and the shorter
    // history is tried, ending at a unigram, listed for every word. For example, with "a b c"
    // absent, "a b" backing off -0.1 and "b c" at -1.0, the result is (-0.1 - 1.0) * ln 10.
    const double backoff = context == ngrams.end() ? 0.0 : context->second.backoff * std::log(10.0);
    history.erase(history.begin());
    return backoff + literal(history, word);
  }
};

// 4- and 5-gram models are used in full, and the short states the model
// hands back score every word as the whole history would.
TEST(LanguageModel, ShortStatesScoreAsTheWholeHistory) {
  // The fixed seed makes the 40 models and their sentences the same on every run; rounds alternate
  // between orders 4 and 5.
  std::mt19937 rng(2026);
  TempDir dir;
  for (int round = 0; round < 40; ++round) {
    const int order = 4 + round % 2;
    const RandomModel random(order, rng);
    const std::string path = (dir.path() / "random.arpa").string();
    writeFile(path, random.arpa);
    const LanguageModel model(path);
    for (int sentence = 0; sentence < 20; ++sentence) {
      LanguageModel::State state = model.sentenceStartState();
      std::vector<std::string> history{"<s>"};
      std::vector<LanguageModel::WordId> newestFirst{model.sentenceStart()};
      for (int i = 0; i < 12; ++i) {
        const std::string& word = random.words[rng() % (random.words.size() - 1)];
        // The literal scorer sees at most order - 1 previous words, and fewer early on: with order
        // 4 after "<s> a b c d", only "b c d".
        const std::vector<std::string> window(history.end() - std::min<std::ptrdiff_t>(order - 1, history.size()),
                                              history.end());
        const double expected = random.literal(window, word);
        const LanguageModel::WordId id = model.id(word);
        EXPECT_NEAR(model.logProb(id, newestFirst), expected, 1e-3);
        // score reads and updates the same state, which must stay within order - 1 words; ASSERT
        // ends the test at the first mismatch.
        ASSERT_NEAR(model.score(state, id, state), expected, 1e-3) << "round " << round << " word " << i;
        EXPECT_LE(state.length, static_cast<std::size_t>(order - 1));
        history.push_back(word);
        newestFirst.insert(newestFirst.begin(), id);
      }
    }
  }
}

TEST(LanguageModel, RefusesWhatIsNotARegularFileAndNamesTheFile) {
  // Returns the ModelError message, or "read" when construction succeeds, so an accepted path
  // fails the comparison visibly.
  const auto refusal = [](const std::string& path) {
    try {
      LanguageModel model(path);
    } catch (const ModelError& error) {
      return std::string(error.what());
    }
    return std::string("read");
  };
  TempDir dir;
  // /dev/zero is readable but not a regular file; the directory and the missing path are refused
  // with the system's message after the quoted path.
  EXPECT_EQ(refusal("/dev/zero"), "cannot read the language model \"/dev/zero\": not a regular file");
  EXPECT_EQ(refusal(dir.path().string()),
            "cannot read the language model \"" + dir.path().string() + "\": Is a directory");
  EXPECT_EQ(refusal((dir.path() / "none").string()),
            "cannot read the language model \"" + (dir.path() / "none").string() + "\": No such file or directory");
}

}  // namespace
