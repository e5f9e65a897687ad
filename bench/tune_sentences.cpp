// Scores the sentence search on a file of sentences with given settings, in
// one process (the model is read once), for tuning on the development set.
// Usage: tune_sentences SENTENCES [--bonus X] [--states N] [--width W] [--slips K]
//                      [--costs FLIPPED,DROPPED,ADDED] [--growth G]
//                      [--words FILE] [--unknown LOGPROB] [--reference-states N]
//                      [--open] [--spelled LOGPROB] [--spelled-run LOGPROB] [--order N]
//                      [--flatten F] [--doubtful-gap NATS] [--unknown-gap NATS]
//                      [--listed-share S] [--callsign-share S] [--copy gapless|letters|spaced] [--misses]
// A line of SENTENCES is a sentence, decoded from its own code, or a
// sentence, a tab and the signal to decode (bench/slips.py writes those).
// --open decodes in the whole international code with spelled tokens (as
// sentence_decoder does by default), --spelled sets their log probability,
// --spelled-run that after a spelled token, --order the character model's
// order, --flatten its word weights' flattening, --doubtful-gap and
// --unknown-gap the cost of a boundary in doubt and of one nothing is known of,
// --listed-share and --callsign-share the on-air words' and the callsigns'
// share of spelled tokens;
// --copy says which gaps the copy shows: none (the default), every letter
// gap (one blank, word gaps not told apart) or letter and word gaps.
// Prints: sentences, top-1 %, top-10 %, word accuracy % of the first line.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <limits>
#include <string_view>
#include <utility>
#include <sstream>
#include <string>
#include <vector>

#include "language_model.hpp"
#include "alphabet.hpp"
#include "gap_evidence.hpp"
#include "sentence_search.hpp"
#include "spelling_model.hpp"
#include "vocabulary.hpp"

namespace {

std::vector<std::string> split(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> words;
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

// Words of `truth` matched in order by `guess`: their longest common subsequence.
std::size_t wordsInOrder(const std::vector<std::string>& truth, const std::vector<std::string>& guess) {
  std::vector<std::vector<std::size_t>> table(truth.size() + 1, std::vector<std::size_t>(guess.size() + 1));
  for (std::size_t i = 1; i <= truth.size(); ++i)
    for (std::size_t j = 1; j <= guess.size(); ++j)
      table[i][j] = truth[i - 1] == guess[j - 1] ? table[i - 1][j - 1] + 1
                                                 : std::max(table[i - 1][j], table[i][j - 1]);
  return table[truth.size()][guess.size()];
}

}  // namespace

bool hasFlag(int argc, char** argv, const char* name) {
  for (int i = 1; i < argc; ++i)
    if (std::string(argv[i]) == name) return true;
  return false;
}

// The value after `name` on the command line, or `fallback`.
const char* option(int argc, char** argv, const char* name, const char* fallback) {
  for (int i = 1; i + 1 < argc; ++i)
    if (std::string(argv[i]) == name) return argv[i + 1];
  return fallback;
}

// Every option the tool knows, and whether it takes a value.
constexpr std::pair<std::string_view, bool> kOptions[] = {
    {"--bonus", true},  {"--states", true},  {"--width", true},     {"--slips", true},
    {"--costs", true},  {"--growth", true},  {"--words", true},     {"--unknown", true}, {"--reference-states", true},
    {"--open", false},  {"--spelled", true}, {"--copy", true},      {"--flatten", true}, {"--doubtful-gap", true},
    {"--spelled-run", true}, {"--unknown-gap", true}, {"--order", true}, {"--listed-share", true}, {"--callsign-share", true},
    {"--misses", false}};

// The first argument after the sentences that is no option the tool knows, or null.
const char* unknownArgument(int argc, char** argv) {
  for (int i = 2; i < argc; ++i) {
    const auto known = std::find_if(std::begin(kOptions), std::end(kOptions),
                                    [&](const auto& option) { return option.first == argv[i]; });
    if (known == std::end(kOptions)) return argv[i];
    if (known->second) ++i;
  }
  return nullptr;
}

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  if (const char* unknown = unknownArgument(argc, argv)) {
    std::fprintf(stderr, "tune_sentences: unknown option or missing value: %s\n", unknown);
    return 2;
  }
  const LanguageModel model(kDefaultModelPath);
  const bool open = hasFlag(argc, argv, "--open");
  Vocabulary vocabulary(model, open ? Alphabet::international() : Alphabet::letters());
  if (const char* words = option(argc, argv, "--words", nullptr)) {
    std::FILE* in = std::fopen(words, "r");
    if (in == nullptr) return 1;
    vocabulary.addWords(in);
    std::fclose(in);
  }
  const char* flatten = option(argc, argv, "--flatten", nullptr);
  const char* order = option(argc, argv, "--order", nullptr);
  const CharacterModel characters =
      trainSpellingModel(vocabulary, model, flatten ? std::strtod(flatten, nullptr) : kWordFlattening,
                         order ? std::strtoul(order, nullptr, 10) : kCharacterOrder);
  SpellingSettings spelling;
  if (const char* cost = option(argc, argv, "--doubtful-gap", nullptr)) spelling.doubtfulGapCost = std::strtof(cost, nullptr);
  if (const char* cost = option(argc, argv, "--unknown-gap", nullptr)) spelling.unknownGapCost = std::strtof(cost, nullptr);
  if (const char* share = option(argc, argv, "--listed-share", nullptr)) spelling.listedShare = std::strtof(share, nullptr);
  if (const char* share = option(argc, argv, "--callsign-share", nullptr)) spelling.callsignShare = std::strtof(share, nullptr);
  const Speller speller = onAirSpeller(characters, spelling);
  const std::string copy = option(argc, argv, "--copy", "gapless");
  SearchSettings settings;
  ScoringSettings scoring;
  if (const char* spelled = option(argc, argv, "--spelled", nullptr)) scoring.spelledTokenLogProb = std::strtof(spelled, nullptr);
  if (const char* run = option(argc, argv, "--spelled-run", nullptr)) scoring.spelledRunLogProb = std::strtof(run, nullptr);
  scoring.wordBonus = std::strtof(option(argc, argv, "--bonus", "-1"), nullptr);
  if (const char* unknown = option(argc, argv, "--unknown", nullptr)) scoring.unknownWordLogProb = std::strtof(unknown, nullptr);
  settings.statesPerPosition = std::strtoul(option(argc, argv, "--states", "1000"), nullptr, 10);
  settings.width = std::strtof(option(argc, argv, "--width", "5"), nullptr);
  settings.maxSlips = std::strtoul(option(argc, argv, "--slips", "0"), nullptr, 10);
  scoring.slips.growth = std::strtof(option(argc, argv, "--growth", "1"), nullptr);
  if (const char* costs = option(argc, argv, "--costs", nullptr))
    std::sscanf(costs, "%f,%f,%f", &scoring.slips.flipped, &scoring.slips.dropped, &scoring.slips.added);
  const bool misses = std::string(argv[argc - 1]) == "--misses";

  // With --reference-states N, also how often the top ten equal those of a
  // search that keeps N states per position, whatever their scores.
  SearchSettings reference = settings;
  reference.statesPerPosition = std::strtoul(option(argc, argv, "--reference-states", "0"), nullptr, 10);
  reference.width = std::numeric_limits<float>::infinity();
  std::size_t sameTopTen = 0;

  std::ifstream in(argv[1]);
  std::size_t total = 0, first = 0, among = 0, words = 0, matched = 0;
  for (std::string line; std::getline(in, line);) {
    const std::size_t tab = line.find('\t');
    std::string morse = tab == std::string::npos ? "" : line.substr(tab + 1);
    line = line.substr(0, tab);
    const std::vector<std::string> truth = split(line);
    GapEvidence gaps;
    if (tab == std::string::npos) {
      std::string written;
      for (const std::string& word : truth) {
        if (!written.empty() && copy != "gapless") written += copy == "spaced" ? " / " : " ";
        std::vector<std::uint32_t> starts;
        std::string code;
        vocabulary.alphabet().appendCode(word, code, &starts);
        for (std::size_t at = 0; at < code.size(); ++at) {
          if (copy != "gapless" && std::find(starts.begin(), starts.end(), at) != starts.end()) written += ' ';
          written += code[at];
        }
      }
      readSpacedSignal(written, morse, gaps, copy == "gapless" ? nullptr : &vocabulary.alphabet());
    }
    const SearchContext context{0, {{}, open ? &speller : nullptr}, &gaps};
    const auto found = bestSentences(morse, vocabulary, model, scoring, settings, context);
    ++total;
    words += truth.size();
    if (reference.statesPerPosition > 0) {
      const auto wide = bestSentences(morse, vocabulary, model, scoring, reference, context);
      bool same = wide.size() == found.size();
      for (std::size_t i = 0; same && i < found.size(); ++i)
        same = sentenceText(found[i], vocabulary) == sentenceText(wide[i], vocabulary);
      sameTopTen += same;
      if (misses && !same)
        for (std::size_t i = 0; i < std::max(found.size(), wide.size()); ++i)
          std::printf("search error %zu: %s (%.2f) | %s (%.2f)\n", i,
                      i < found.size() ? sentenceText(found[i], vocabulary).c_str() : "-",
                      i < found.size() ? found[i].score : 0.0,
                      i < wide.size() ? sentenceText(wide[i], vocabulary).c_str() : "-",
                      i < wide.size() ? wide[i].score : 0.0);
    }
    for (std::size_t i = 0; i < found.size(); ++i) {
      const std::string text = sentenceText(found[i], vocabulary);
      if (i == 0) matched += wordsInOrder(truth, split(text));
      if (text == line) {
        first += i == 0;
        ++among;
      }
    }
    if (misses && (found.empty() || sentenceText(found[0], vocabulary) != line))
      std::printf("miss: %s\n  got: %s\n", line.c_str(), found.empty() ? "" : sentenceText(found[0], vocabulary).c_str());
  }
  if (total == 0) {
    std::fprintf(stderr, "tune_sentences: no sentence in %s\n", argv[1]);
    return 1;
  }
  std::printf("%zu sentences  top-1 %.1f%%  top-10 %.1f%%  words %.1f%%", total, 100.0 * first / total,
              100.0 * among / total, 100.0 * matched / words);
  if (reference.statesPerPosition > 0)
    std::printf("  top ten as with %zu states: %.1f%%", reference.statesPerPosition, 100.0 * sameTopTen / total);
  std::printf("\n");
}
