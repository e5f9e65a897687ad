// sentence_decoder: prints the most likely sentences behind a Morse signal
// written without gaps, ranked by a word n-gram language model.

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <optional>
#include <string>

#include "alphabet.hpp"
#include "arguments.hpp"
#include "files.hpp"
#include "interruption.hpp"
#include "progress.hpp"
#include "language_model.hpp"
#include "messages.hpp"
#include "gap_evidence.hpp"
#include "notation.hpp"
#include "search_options.hpp"
#include "sentence_output.hpp"
#include "sentence_search.hpp"
#include "signal.hpp"
#include "vocabulary.hpp"

namespace {

constexpr const char* kProgram = "sentence_decoder";

constexpr std::string_view kUsage =
    "Usage: sentence_decoder [--best N] [--model FILE] [--words FILE] [--words-only]\n"
    "                        [--scores] [--gaps | --gapless] [--slips K] [--explain]\n"
    "                        [--beam NATS] [SIGNAL]\n"
    "Prints the most likely sentences behind a Morse signal (dots and dashes,\n"
    "with or without gaps), best first, one per line, as judged by a word n-gram\n"
    "language model, in the whole international code: digits, punctuation and\n"
    "procedural signs (<ar>) too, and tokens no word list holds spelled out. The\n"
    "signal is read from the file SIGNAL, from standard input when SIGNAL is -,\n"
    "and else from \"signs.txt\" in the current directory. Writes no file.\n"
    "Options also take their value after \"=\" (--best=5).\n"
    "  --best N      how many sentences to print, 1 to 10000 (default 10)\n"
    "  --model FILE  the language model (ARPA text or Sphinx binary; default\n"
    "                /usr/share/pocketsphinx/model/en-us/en-us.lm.bin)\n"
    "  --words FILE  more words (whitespace-separated, lowercased) that the model\n"
    "                lacks, tried at the cost of an unknown word (radio_words.txt\n"
    "                holds the on-air abbreviations and Q-codes)\n"
    "  --words-only  print only words of the model and of --words, no token\n"
    "                spelled out\n"
    "  --scores      before each sentence, its score (natural log) and how far it\n"
    "                is behind the best, tab-separated\n"
    "  --gaps        read the gaps the copy shows (the default when it shows any):\n"
    "                three blanks, \"/\" or \"|\" are a word gap, one or two blanks a\n"
    "                letter gap (or a word gap, in a copy that writes no word gap);\n"
    "                symbols written together are one character when they are one\n"
    "                character's code; line ends tell nothing\n"
    "  --gapless     ignore blanks in the copy: read its symbols run together\n"
    "  --slips K     let each sentence assume up to K slips of the copy (0 to 3;\n"
    "                default 0): a flipped, dropped or added symbol, a stray gap\n"
    "  --explain     under each sentence, the signal laid on its words, slips marked,\n"
    "                a spelled token with a ~\n"
    "  --beam NATS   how far behind the best a partial sentence may fall and still\n"
    "                be kept, 1 to 100 (default 5)\n"
    "Exit status: 0 when sentences were printed, 1 when the signal is missing,\n"
    "empty, longer than 1 MiB or holds a NUL byte, there is no decoding, or on an\n"
    "error, 2 for a bad argument.\n";

// True when the copy writes gaps: a blank or a tab between two other
// bytes of one line, or a word gap mark ("/" or "|").
bool showsGaps(std::string_view text) {
  bool seenOnLine = false;
  bool blankAfter = false;
  for (char byte : text) {
    if (byte == '\n' || byte == '\r') {
      seenOnLine = blankAfter = false;
    } else if (byte == ' ' || byte == '\t') {
      blankAfter = seenOnLine;
    } else if (byte == '/' || byte == '|') {
      return true;
    } else if (!isSeparator(static_cast<unsigned char>(byte))) {
      if (blankAfter) return true;
      seenOnLine = true;
    }
  }
  return false;
}

// The longest signal decoded. The search grows linearly: a 100 MB signal
// was measured at about 80 minutes and 35 GB, so a MiB is under a minute
// and a few hundred MB.
constexpr std::size_t kLongestSignalBytes = 1u << 20;

// True when `before`, all a text holds before its first NUL byte, is how
// UTF-16 text starts: a byte-order mark, or one byte (a character of ASCII
// in little-endian order is its own byte and a NUL byte; a text that starts
// with a NUL byte may be anything, /dev/zero among them).
bool looksLikeUtf16(std::string_view before) {
  return before.starts_with("\xff\xfe") || before.starts_with("\xfe\xff") || before.size() == 1;
}

// Reads the signal, in any common notation, from the file named on the
// command line ("-" for standard input), or else from "signs.txt". False,
// with the message written, when the file cannot be read, the signal holds
// a byte of no notation or no symbol at all (a failed listening upstream of
// a pipe must not pass for an empty sentence).
bool readTheSignal(const Options& options, std::string& morse, GapEvidence& gaps) {
  const std::string name = options.operands().empty() ? "signs.txt" : options.operands().front();
  std::string text;
  std::FILE* in = name == "-" ? stdin : openRequiredInput(name.c_str(), kProgram);
  if (in == nullptr) return false;
  const BoundedRead read = readBounded(in, text, kLongestSignalBytes);
  if (in != stdin) std::fclose(in);
  const std::string source = name == "-" ? "standard input" : "\"" + name + "\"";
  if (read.nulByte) {
    reportError(kProgram, looksLikeUtf16(text) ? source + " is UTF-16 text: save the signal as UTF-8 or ASCII"
                                               : source + " holds a NUL byte: it is no signal");
    return false;
  }
  if (read.tooLong) {
    reportError(kProgram, source + " is longer than " + std::to_string(kLongestSignalBytes >> 20) +
                              " MiB, more than this program decodes");
    return false;
  }
  warnIfReadFailed(read.error, name == "-" ? "standard input" : name.c_str(), kProgram);
  const bool spaced = options.has("--gaps") || (!options.has("--gapless") && showsGaps(text));
  const std::optional<OtherByte> other =
      spaced ? readSpacedSignal(text, morse, gaps, &Alphabet::international()) : readNotatedSignal(text, morse);
  if (other) {
    reportError(kProgram, ofNoNotation(source, *other));
    return false;
  }
  if (morse.empty()) {
    reportError(kProgram, "no signal: " + source + " holds no dot or dash");
    return false;
  }
  return true;
}

int decode(const Options& options, const SearchSettings& settings, OutputFile& console) {
  std::string morse;
  GapEvidence gaps;
  if (!readTheSignal(options, morse, gaps)) return kFailed;
  const std::optional<ModelAndWords> loaded = loadModelAndWords(options, kProgram);
  if (!loaded) return kFailed;
  const Vocabulary& vocabulary = *loaded->vocabulary;
  const ScoringSettings scoring;

  std::vector<ScoredSentence> sentences;
  {
    Progress searching(kProgram, "searching");
    const SearchContext start{0, {{}, loaded->speller.get()}, &gaps};
    sentences = bestSentences(morse, vocabulary, *loaded->model, scoring, settings, start, searching.report());
  }
  return printSentences(sentences, vocabulary, morse, options, console, kProgram,
                        "no decoding: no sequence of the vocabulary's words spells the signal");
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  const auto status = parseArguments(argc, argv, kProgram, kUsage,
                                    {{"--best", Takes::value}, {"--model", Takes::value}, {"--words", Takes::value},
                                     {"--scores", Takes::nothing}, {"--gaps", Takes::nothing},
                                     {"--slips", Takes::value}, {"--explain", Takes::nothing},
                                     {"--beam", Takes::value}, {"--words-only", Takes::nothing},
                                     {"--gapless", Takes::nothing}},
                                    options, 1);
  if (status) return *status;
  if (options.has("--gaps") && options.has("--gapless"))
    return usageError(kProgram, "--gaps and --gapless do not go together");
  return runSentenceJob(kProgram, options, [&](const SearchSettings& settings, OutputFile& console) {
    return decode(options, settings, console);
  });
}
