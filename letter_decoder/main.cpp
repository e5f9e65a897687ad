// letter_decoder: spells a Morse signal written without gaps in letters and
// reports each shorter decoding it finds, ending with the shortest.

#include <cstdio>
#include <exception>
#include <string>

#include "arguments.hpp"
#include "files.hpp"
#include "gap_evidence.hpp"
#include "interruption.hpp"
#include "progress.hpp"
#include "shortest_decoding.hpp"
#include "signal.hpp"
#include "signal_console.hpp"
#include "spelling_count.hpp"

namespace {

// The name handed to every warning, usage error and failure report below.
constexpr const char* kProgram = "letter_decoder";

// Shown by parseArguments; it describes both modes, the files they use and the exit statuses.
constexpr std::string_view kUsage =
    "Usage: letter_decoder [--count [--gaps]]\n"
    "Spells the Morse signal in \"signs.txt\" (dots and dashes written without gaps)\n"
    "in the letters a to z and looks for the decoding with the fewest letters.\n"
    "Each shorter decoding found is written to \"decode_signs.txt\" (emptied at the\n"
    "start) and the length it beats to the console; the shortest is written\n"
    "once more at the end. All files are in the current directory.\n"
    "  --count  write no file: print the number of ways to spell the signal\n"
    "  --gaps   with --count, count only the spellings the gaps the copy shows\n"
    "           allow (blanks between symbols, \"/\" or \"|\"), as sentence_decoder\n"
    "           --gaps reads them\n"
    "Exit status: 0 when done, 1 when a result could not be written, 2 for a bad argument.\n";

// Reads the signal from "signs.txt", through standard input reopened on it.
std::string readSignsFile() {
  // Stays empty when "signs.txt" cannot be opened or read. An empty signal has one spelling when
  // counted, and search reports an empty first decoding and then stops.
  std::string morse;
  // readable is given freopen's result, which is null when the file cannot be opened.
  if (readable(std::freopen("signs.txt", "r", stdin), "signs.txt", kProgram)) {
    // readSignal can record here a byte that is neither a dot nor a dash; the next line warns
    // about it.
    std::optional<OtherByte> other;
    warnIfReadFailed(readSignal(stdin, morse, &other), "signs.txt", kProgram);
    warnOfOtherByte(other, "signs.txt", kProgram);
  }
  return morse;
}

// Reads the signal, plainly or with the gaps the copy shows, and prints its number of spellings as
// one line.
int count(OutputFile& console, SignsReading reading) {
  const bool withGaps = reading == SignsReading::withGaps;
  exitWhenCountMemoryRunsOut(kProgram);
  try {
    std::string morse;
    GapEvidence gaps;
    if (!withGaps) {
      morse = readSignsFile();
    } else if (!readSpacedSignsFile(readable(std::freopen("signs.txt", "r", stdin), "signs.txt", kProgram) ? stdin : nullptr,
                                    "signs.txt", kProgram, morse, gaps)) {
      return kFailed;
    }
    std::string spellings;
    {
      // The block ends the Progress object's life before the count is written, so its reports are
      // finished by then.
      Progress counting(kProgram, "counting");
      // The exact count is turned into decimal text here, inside the try, so any failure to
      // allocate it is caught.
      spellings = countSpellings(morse, counting.report(), &gaps).get_str();
    }
    HoldInterruptions wholeLine;
    console.write(spellings);
    console.put('\n');
  } catch (const std::exception& error) {  // memory running out
    return endWithFailure(kProgram, console, error);
  }
  // Closed before reportFailures, so that a failure on closing is reported too.
  console.close();
  return reportFailures(kProgram, {&console});
}

// Each improvement found is written at once. The console gets the length it beats, and
// "decode_signs.txt" gets the decoding, flushed right away. The file therefore holds every
// decoding found so far whenever the search stops.
int search(OutputFile& console) {
  OutputFile fout;
  if (!fout.create("decode_signs.txt")) return reportFailures(kProgram, {&fout});
  // This replaces main's empty interruption message with one that points to the file.
  endCleanlyOnInterruption(kProgram, "the decodings found so far are in \"decode_signs.txt\"");

  std::string shortMsg;
  try {
    const std::string morse = readSignsFile();
    announceSignal(console, morse);
    // The first call brings kInitialShortLen and the first decoding in letter order. Each later
    // call brings the length of the decoding it replaces.
    shortMsg = shortestDecoding(morse, [&](std::int32_t previousBound, std::string_view decoding) {
      HoldInterruptions wholeLines;
      console.write(std::to_string(previousBound));
      console.put('\n');
      fout.write(decoding);
      fout.put('\n');
      fout.flush();
      // A write failure throws here, into the catch below, which ends the search.
      fout.throwIfFailed();
    });
  } catch (const std::exception& error) {  // a result that cannot be written, memory running out
    return endWithFailure(kProgram, console, error);
  }
  HoldInterruptions wholeLines;
  // "Done" goes out with no newline, and the shortest decoding is written to the file a second
  // time.
  console.write("Done");
  fout.write(shortMsg);

  fout.close();
  console.close();
  return reportFailures(kProgram, {&console, &fout});
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (const auto status = parseArguments(argc, argv, kProgram, kUsage, {{"--count", Takes::nothing},
                                                                        {"--gaps", Takes::nothing}}, options))
    return *status;
  // --gaps alone is a usage error; --count alone counts the signal run together.
  if (options.has("--gaps") && !options.has("--count")) return usageError(kProgram, "--gaps needs --count");
  guardStandardStreams();
  endCleanlyOnInterruption(kProgram, "");
  OutputFile console(stdout, "standard output");
  // --count chooses counting (with gaps when --gaps is given); without it the program searches.
  return options.has("--count") ? count(console, options.has("--gaps") ? SignsReading::withGaps : SignsReading::runTogether) : search(console);
}
