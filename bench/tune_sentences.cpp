// Scores the sentence search on a file of sentences with given settings, in
// one process (the model is read once), for tuning on the development set.
// Usage: tune_sentences SENTENCES WORD_BONUS [STATES [--misses]]
// Prints: sentences, top-1 %, top-10 %, word accuracy % of the first line.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "language_model.hpp"
#include "morse_alphabet.hpp"
#include "sentence_search.hpp"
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

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  const LanguageModel model(kDefaultModelPath);
  const Vocabulary vocabulary(model);
  SearchSettings settings;
  ScoringSettings scoring;
  scoring.wordBonus = std::strtof(argv[2], nullptr);
  if (argc > 3) settings.statesPerPosition = std::strtoul(argv[3], nullptr, 10);

  std::ifstream in(argv[1]);
  std::size_t total = 0, first = 0, among = 0, words = 0, matched = 0;
  for (std::string line; std::getline(in, line);) {
    const std::vector<std::string> truth = split(line);
    std::string morse;
    for (const std::string& word : truth) appendWordCode(word, morse);
    const auto found = bestSentences(morse, vocabulary, model, scoring, settings);
    ++total;
    words += truth.size();
    for (std::size_t i = 0; i < found.size(); ++i) {
      const std::string text = sentenceText(found[i], vocabulary);
      if (i == 0) matched += wordsInOrder(truth, split(text));
      if (text == line) {
        first += i == 0;
        ++among;
      }
    }
    if (argc > 4 && (found.empty() || sentenceText(found[0], vocabulary) != line))
      std::printf("miss: %s\n  got: %s\n", line.c_str(), found.empty() ? "" : sentenceText(found[0], vocabulary).c_str());
  }
  std::printf("%zu sentences  top-1 %.1f%%  top-10 %.1f%%  words %.1f%%\n", total, 100.0 * first / total,
              100.0 * among / total, 100.0 * matched / words);
}
