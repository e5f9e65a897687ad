// The plain way to rank sentences behind a gapless signal, kept to measure
// sentence_decoder against: a beam of the 20 best partial sentences at each
// position, each extended by every word that fits, scored by the trigram
// model alone (no sentence end, no word bonus, no merging of equal histories).
// Reads "signs.txt" and prints the 10 best complete sentences.

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "language_model.hpp"
#include "signal.hpp"
#include "vocabulary.hpp"

namespace {

constexpr std::size_t kBeam = 20;
constexpr std::size_t kPrinted = 10;

struct Hypothesis {
  double score;
  std::vector<Vocabulary::Index> words;
};

}  // namespace

int main() {
  const LanguageModel model(kDefaultModelPath);
  const Vocabulary vocabulary(model);
  std::string morse;
  std::FILE* in = std::fopen("signs.txt", "r");
  readSignal(in, morse);
  if (in != nullptr) std::fclose(in);

  std::vector<std::vector<Hypothesis>> at(morse.size() + 1);
  at[0].push_back({0.0, {}});
  std::vector<Vocabulary::Match> matches;
  for (std::size_t pos = 0; pos < morse.size(); ++pos) {
    auto& here = at[pos];
    std::sort(here.begin(), here.end(), [](const auto& a, const auto& b) { return a.score > b.score; });
    if (here.size() > kBeam) here.resize(kBeam);
    matches.clear();
    vocabulary.matchesAt(morse, pos, matches);
    for (const Hypothesis& h : here)
      for (const auto& match : matches)
        for (const auto* word = match.begin; word != match.end; ++word) {
          std::vector<LanguageModel::WordId> history;  // newest first
          for (auto w = h.words.rbegin(); w != h.words.rend(); ++w) history.push_back(vocabulary.modelId(*w));
          history.push_back(model.sentenceStart());
          Hypothesis next{h.score + model.logProb(vocabulary.modelId(*word), history), h.words};
          next.words.push_back(*word);
          at[pos + match.length].push_back(std::move(next));
        }
    here.clear();
  }
  auto& done = at[morse.size()];
  std::sort(done.begin(), done.end(), [](const auto& a, const auto& b) { return a.score > b.score; });
  for (std::size_t i = 0; i < done.size() && i < kPrinted; ++i) {
    std::string line;
    for (auto word : done[i].words) line += std::string(vocabulary.word(word)) + " ";
    if (!line.empty()) line.pop_back();
    std::printf("%s\n", line.c_str());
  }
}
