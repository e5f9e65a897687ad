// sentence_decoder: prints the most likely sentences behind a Morse signal
// written without gaps, ranked by a word n-gram language model.

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>

#include "arguments.hpp"
#include "files.hpp"
#include "interruption.hpp"
#include "language_model.hpp"
#include "sentence_search.hpp"
#include "signal.hpp"
#include "vocabulary.hpp"

namespace {

constexpr const char* kProgram = "sentence_decoder";

constexpr std::string_view kUsage =
    "Usage: sentence_decoder [--best N] [--model FILE] [--words FILE]\n"
    "Prints the most likely sentences behind the Morse signal in \"signs.txt\" (dots\n"
    "and dashes written without gaps, in the current directory), best first, one\n"
    "per line, as judged by a word n-gram language model. Writes no file.\n"
    "  --best N      how many sentences to print (default 10)\n"
    "  --model FILE  the language model (ARPA, DMP or Sphinx binary; default\n"
    "                /usr/share/pocketsphinx/model/en-us/en-us.lm.bin)\n"
    "  --words FILE  more words (whitespace-separated, a to z) that the model\n"
    "                lacks, tried at the cost of an unknown word\n"
    "Exit status: 0 when sentences were printed, 1 when there is no decoding or\n"
    "an error, 2 for a bad argument.\n";

// A positive decimal count, or 0 when `text` is not one.
std::size_t parseCount(const std::string& text) {
  if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos) return 0;
  return static_cast<std::size_t>(std::stoul(text));
}

int fail(const std::string& message) {
  std::fprintf(stderr, "%s: %s\n", kProgram, message.c_str());
  return 1;
}

int decode(const Options& options, OutputFile& console) {
  const std::string modelPath = options.value("--model", kDefaultModelPath);
  SearchSettings settings;
  settings.best = parseCount(options.value("--best", "10"));

  std::unique_ptr<LanguageModel> model;
  try {
    model = std::make_unique<LanguageModel>(modelPath);
  } catch (const ModelError& error) {
    return fail(std::string(error.what()) +
                (options.has("--model") ? "" : " (install it with: apt-get install pocketsphinx-en-us)"));
  }
  Vocabulary vocabulary(*model);
  if (options.has("--words")) {
    const std::string& wordsPath = options.value("--words", "");
    std::FILE* extra = openInput(wordsPath.c_str(), kProgram);
    vocabulary.addWords(extra);
    closeInput(extra, wordsPath.c_str(), kProgram);
  }

  std::FILE* fmorse = openInput("signs.txt", kProgram);
  std::string morse;
  readSignal(fmorse, morse);
  closeInput(fmorse, "signs.txt", kProgram);

  const std::vector<ScoredSentence> sentences = bestSentences(morse, vocabulary, *model, settings);
  if (sentences.empty()) return fail("no decoding: no sequence of the vocabulary's words spells the signal");
  HoldInterruptions wholeLines;
  for (const ScoredSentence& sentence : sentences) {
    console.write(sentenceText(sentence, vocabulary));
    console.put('\n');
  }
  console.close();
  return reportFailures(kProgram, {&console});
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  const int status = parseArguments(argc, argv, kProgram, kUsage,
                                    {{"--best", true}, {"--model", true}, {"--words", true}}, options);
  if (status >= 0) return status;
  if (parseCount(options.value("--best", "10")) == 0) {
    std::fwrite(kUsage.data(), 1, kUsage.size(), stderr);
    return 2;
  }
  guardStandardStreams();
  endCleanlyOnInterruption(kProgram, "");
  OutputFile console(stdout, "standard output");
  try {
    return decode(options, console);
  } catch (const std::exception& error) {
    return endWithFailure(kProgram, console, error);
  }
}
