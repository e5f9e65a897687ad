// word_decoder: splits a Morse signal written without gaps into dictionary
// words, asking the person at the console to judge every candidate.

#include <cstdio>
#include <exception>
#include <string>

#include <memory>
#include <optional>

#include "arguments.hpp"
#include "candidate_ranking.hpp"
#include "decoding_count.hpp"
#include "dictionary.hpp"
#include "files.hpp"
#include "language_model.hpp"
#include "signal.hpp"
#include "word_search.hpp"

namespace {

constexpr const char* kProgram = "word_decoder";

constexpr std::string_view kUsage =
    "Usage: word_decoder [--count | --ranked [--model FILE]]\n"
    "Splits the Morse signal in \"signs.txt\" (dots and dashes written without gaps)\n"
    "into words of the dictionary \"wordsFiltered2.txt\" with its code list\n"
    "\"wordsFiltered2_morse.txt\", asking about every word that fits: answer y to\n"
    "accept, b to take back the last answer, anything else to reject.\n"
    "Accepted partial decodings go to \"possible.txt\", complete ones to\n"
    "\"decode_signs.txt\"; both are emptied at the start. All files are in the\n"
    "current directory.\n"
    "  --count  ask nothing and write no file: print the number of complete\n"
    "           decodings (\"infinite\" when a word with an empty code makes\n"
    "           them endless)\n"
    "  --ranked  ask each level's words most likely first, as judged by a word\n"
    "           n-gram language model and the best way to finish the signal\n"
    "  --model FILE  the language model for --ranked (default\n"
    "           /usr/share/pocketsphinx/model/en-us/en-us.lm.bin)\n"
    "Exit status: 0 when done, 1 when a result could not be written, 2 for a bad argument.\n";

struct Inputs {
  Dictionary words;
  std::string morse;
};

// Reads the dictionary and the signal; when `console` is given, says so on it
// as the dialogue does.
Inputs readInputs(std::FILE* fwords, std::FILE* fmwords, std::FILE* fmorse, OutputFile* console) {
  Inputs inputs;
  if (console != nullptr) console->write("Prepping..\n");
  inputs.words = prep(fwords, fmwords);
  if (fwords != nullptr) std::fclose(fwords);
  if (fmwords != nullptr) std::fclose(fmwords);
  if (console != nullptr) console->write("Done prepping.\n");
  readSignal(fmorse, inputs.morse);
  if (fmorse != nullptr) std::fclose(fmorse);
  return inputs;
}

int reportError(OutputFile& console, const std::exception& error) {
  console.flush();
  std::fprintf(stderr, "%s: %s\n", kProgram, error.what());
  return 1;
}

int count(OutputFile& console) {
  exitWhenCountMemoryRunsOut(kProgram);
  std::FILE* fwords = openInput("wordsFiltered2.txt", kProgram);
  std::FILE* fmwords = openInput("wordsFiltered2_morse.txt", kProgram);
  std::FILE* fmorse = openInput("signs.txt", kProgram);
  try {
    const Inputs inputs = readInputs(fwords, fmwords, fmorse, nullptr);
    const std::optional<ExactCount> decodings = countDecodings(inputs.morse, inputs.words);
    console.write(decodings ? decodings->get_str() : "infinite");
    console.put('\n');
  } catch (const std::exception& error) {  // a dictionary past 4 GiB, or memory running out
    return reportError(console, error);
  }
  console.close();
  return reportFailures(kProgram, {&console});
}

// Reads the model for the ranked dialogue; null, with the message written,
// when it cannot be read.
std::unique_ptr<LanguageModel> readModel(const Options& options) {
  const std::string path = options.value("--model", kDefaultModelPath);
  try {
    return std::make_unique<LanguageModel>(path);
  } catch (const ModelError& error) {
    std::fprintf(stderr, "%s: %s%s\n", kProgram, error.what(),
                 options.has("--model") ? "" : " (install it with: apt-get install pocketsphinx-en-us)");
    return nullptr;
  }
}

int dialogue(OutputFile& console, const Options& options) {
  std::unique_ptr<LanguageModel> model;
  if (options.has("--ranked") && !(model = readModel(options))) return 1;
  std::FILE* fwords = openInput("wordsFiltered2.txt", kProgram);
  std::FILE* fmwords = openInput("wordsFiltered2_morse.txt", kProgram);
  std::FILE* fmorse = openInput("signs.txt", kProgram);
  OutputFile fout;
  OutputFile fposs;
  if (!fout.create("decode_signs.txt") || !fposs.create("possible.txt"))
    return reportFailures(kProgram, {&fout, &fposs});

  try {
    const Inputs inputs = readInputs(fwords, fmwords, fmorse, &console);
    announceSignal(console, inputs.morse);
    std::optional<CandidateRanking> ranking;
    if (model) ranking.emplace(*model, inputs.words);
    trying(inputs.morse, inputs.words, {stdin, console, fout, fposs}, ranking ? &*ranking : nullptr);
    console.write("Done.");
  } catch (const std::exception& error) {  // a dictionary past 4 GiB, or memory running out
    return reportError(console, error);
  }

  fposs.close();
  fout.close();
  console.close();
  return reportFailures(kProgram, {&console, &fout, &fposs});
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (const int status = parseArguments(argc, argv, kProgram, kUsage,
                                        {{"--count", false}, {"--ranked", false}, {"--model", true}}, options);
      status >= 0)
    return status;
  const bool ranked = options.has("--ranked");
  if ((options.has("--count") && ranked) || (options.has("--model") && !ranked)) {
    std::fwrite(kUsage.data(), 1, kUsage.size(), stderr);
    return 2;
  }
  guardStandardStreams();
  OutputFile console(stdout, "standard output");
  return options.has("--count") ? count(console) : dialogue(console, options);
}
