// word_decoder: splits a Morse signal written without gaps into dictionary
// words, asking the person at the console to judge every candidate.

#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <optional>
#include <string>

#include "arguments.hpp"
#include "candidate_ranking.hpp"
#include "decoding_count.hpp"
#include "dictionary.hpp"
#include "files.hpp"
#include "input_file.hpp"
#include "gap_evidence.hpp"
#include "interruption.hpp"
#include "messages.hpp"
#include "progress.hpp"
#include "language_model.hpp"
#include "model_loading.hpp"
#include "signal.hpp"
#include "signal_console.hpp"
#include "word_search.hpp"

namespace {

constexpr const char* kProgram = "word_decoder";
constexpr const char* kWordList = "wordsFiltered2.txt";
constexpr const char* kCodeList = "wordsFiltered2_morse.txt";
constexpr const char* kSigns = "signs.txt";

constexpr std::string_view kUsage =
    "Usage: word_decoder [--count [--gaps] | --ranked [--model FILE] [--gaps]]\n"
    "Splits the Morse signal in \"signs.txt\" (dots and dashes written without gaps)\n"
    "into words of the dictionary \"wordsFiltered2.txt\" with its code list\n"
    "\"wordsFiltered2_morse.txt\", asking about every word that fits: answer y to\n"
    "accept, b to take back the last answer, anything else to reject.\n"
    "Accepted partial decodings go to \"possible.txt\", complete ones to\n"
    "\"decode_signs.txt\"; both are emptied at the start. All files are in the\n"
    "current directory.\n"
    "  --count  ask nothing and write no file: print the number of complete\n"
    "           decodings\n"
    "  --gaps   read the gaps the copy shows (blanks between symbols, \"/\" or\n"
    "           \"|\"), as sentence_decoder --gaps reads them: with --count, count\n"
    "           only the decodings they allow; with --ranked, rank by them too\n"
    "  --ranked  ask each level's words most likely first, as judged by a word\n"
    "           n-gram language model and the best way to finish the signal\n"
    "  --model FILE  the language model for --ranked (default\n"
    "           /usr/share/pocketsphinx/model/en-us/en-us.lm.bin)\n"
    "Exit status: 0 when done, 1 when a result could not be written, 2 for a bad argument.\n";

// Capitals, digits or signs keep a word out of the dictionary; a list in
// capitals (the usual puzzle format) would otherwise decode nothing silently.
void warnOfLeftOutWords(const Dictionary& words) {
  if (words.leftOut() == 0) return;
  warn(kProgram, std::to_string(words.leftOut()) + " word(s) of \"" + kWordList +
                      "\" left out: only words made of a-z are used (word_codes --fold lowercases a list)");
}

struct Inputs {
  Dictionary words;
  std::string morse;
};

// Reads the dictionary and the signal; when `console` is given, says so on it
// as the dialogue does.
Inputs readInputs(std::FILE* fwords, std::FILE* fmwords, std::FILE* fmorse, OutputFile* console) {
  Inputs inputs;
  if (console != nullptr) console->write("Prepping..\n");
  ListReadErrors readErrors;
  inputs.words = prep(fwords, fmwords, &readErrors);
  warnOfLeftOutWords(inputs.words);
  closeInput(fwords, kWordList, kProgram, readErrors.words);
  closeInput(fmwords, kCodeList, kProgram, readErrors.codes);
  if (console != nullptr) console->write("Done prepping.\n");
  std::optional<OtherByte> other;
  closeInput(fmorse, kSigns, kProgram, readSignal(fmorse, inputs.morse, &other));
  warnOfOtherByte(other, kSigns, kProgram);
  return inputs;
}

int count(OutputFile& console, SignsReading reading) {
  const bool withGaps = reading == SignsReading::withGaps;
  exitWhenCountMemoryRunsOut(kProgram);
  std::FILE* fwords = openInput(kWordList, kProgram);
  std::FILE* fmwords = openInput(kCodeList, kProgram);
  std::FILE* fmorse = openInput(kSigns, kProgram);
  try {
    GapEvidence gaps;
    Inputs inputs = readInputs(fwords, fmwords, withGaps ? nullptr : fmorse, nullptr);
    if (withGaps) {
      const bool read = readSpacedSignsFile(fmorse, kSigns, kProgram, inputs.morse, gaps);
      if (fmorse != nullptr) std::fclose(fmorse);
      if (!read) return kFailed;
    }
    ExactCount decodings;
    {
      Progress counting(kProgram, "counting");
      decodings = countDecodings(inputs.morse, inputs.words, counting.report(), &gaps);
    }
    HoldInterruptions wholeLine;
    console.write(decodings.get_str());
    console.put('\n');
  } catch (const std::exception& error) {  // a dictionary past 4 GiB, or memory running out
    return endWithFailure(kProgram, console, error);
  }
  console.close();
  return reportFailures(kProgram, {&console});
}

// Reads the model for the ranked dialogue; null, with the message written,
// when it cannot be used.
std::unique_ptr<LanguageModel> readModel(const Options& options) {
  const std::string path = options.value("--model", "");
  try {
    return loadModel(options.has("--model") ? &path : nullptr);
  } catch (const ModelError& error) {
    reportError(kProgram, error.what());
    return nullptr;
  }
}

// The ranked dialogue warns before its first question when the dictionary
// cannot spell the whole signal: it says how far its words reach and what
// comes after, so that a dialogue that ends with nothing decoded is no
// surprise (a signal of digits, punctuation or a name no list holds).
void warnIfNothingDecodesAll(std::string_view morse, const Dictionary& words) {
  const std::size_t reach = decodableReach(morse, words);
  if (reach == morse.size()) return;
  constexpr std::size_t kShown = 24;
  const std::string_view rest = morse.substr(reach, kShown);
  warn(kProgram, "no sequence of the dictionary's words spells the whole signal: none goes past symbol " +
                     std::to_string(reach) + " of " + std::to_string(morse.size()) + ", where \"" +
                     escapedForTerminal(rest) + "\"" +
                     (morse.size() - reach > kShown
                          ? " (the first " + std::to_string(kShown) + " of its " + std::to_string(morse.size() - reach) +
                                " symbols)"
                          : "") +
                     " begins; it may hold digits, punctuation or a word the dictionary lacks"
                     " (sentence_decoder spells those out)");
}

int dialogue(OutputFile& console, const Options& options) {
  std::unique_ptr<LanguageModel> model;
  if (options.has("--ranked") && !(model = readModel(options))) return kFailed;
  std::FILE* fwords = openInput(kWordList, kProgram);
  std::FILE* fmwords = openInput(kCodeList, kProgram);
  std::FILE* fmorse = openInput(kSigns, kProgram);
  // A copy with its gaps is read and checked before anything is touched.
  const bool withGaps = options.has("--gaps");
  GapEvidence gaps;
  std::string spacedMorse;
  if (withGaps) {
    const bool read = readSpacedSignsFile(fmorse, kSigns, kProgram, spacedMorse, gaps);
    if (fmorse != nullptr) std::fclose(fmorse);
    fmorse = nullptr;
    if (!read) return kFailed;
  }
  // Both result files open before either is emptied: a failure leaves both as they were.
  OutputFile fout;
  OutputFile fposs;
  if (!fout.open("decode_signs.txt") || !fposs.open("possible.txt") || fposs.refuseSameFile(fout)) {
    fout.discardIfCreated();
    fposs.discardIfCreated();
    return reportFailures(kProgram, {&fout, &fposs});
  }
  fout.empty();
  fposs.empty();
  endCleanlyOnInterruption(kProgram, "the results so far are in \"decode_signs.txt\" and \"possible.txt\"");

  InputFile answers(stdin, "standard input");
  try {
    fout.throwIfFailed();
    fposs.throwIfFailed();
    Inputs inputs = readInputs(fwords, fmwords, fmorse, &console);
    if (withGaps) inputs.morse = std::move(spacedMorse);
    announceSignal(console, inputs.morse);
    std::optional<CandidateRanking> ranking;
    Progress rankingProgress(kProgram, "ranking");
    if (model) {
      warnIfNothingDecodesAll(inputs.morse, inputs.words);
      ranking.emplace(*model, inputs.words, rankingProgress.report(), withGaps ? &gaps : nullptr);
    }
    trying(inputs.morse, inputs.words, {answers, console, fout, fposs}, ranking ? &*ranking : nullptr);
    console.write("Done.");
  } catch (const std::exception& error) {  // a result that cannot be written, a dictionary past 4 GiB, memory running out
    return endWithFailure(kProgram, console, error);
  }

  fposs.close();
  fout.close();
  console.close();
  const int status = reportFailures(kProgram, {&console, &fout, &fposs});
  if (!answers.failed()) return status;
  return reportError(kProgram, answers.error());
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (const auto status = parseArguments(argc, argv, kProgram, kUsage,
                                         {{"--count", Takes::nothing}, {"--ranked", Takes::nothing},
                                          {"--model", Takes::value}, {"--gaps", Takes::nothing}},
                                         options))
    return *status;
  const bool ranked = options.has("--ranked");
  if (options.has("--count") && ranked) return usageError(kProgram, "--count and --ranked do not go together");
  if (options.has("--model") && !ranked) return usageError(kProgram, "--model needs --ranked");
  if (options.has("--gaps") && !options.has("--count") && !ranked)
    return usageError(kProgram, "--gaps needs --count or --ranked");
  guardStandardStreams();
  endCleanlyOnInterruption(kProgram, "");
  OutputFile console(stdout, "standard output");
  return options.has("--count") ? count(console, options.has("--gaps") ? SignsReading::withGaps : SignsReading::runTogether) : dialogue(console, options);
}
