// word_codes: turns a word list into the matching code list, one code per
// word in the same order, so the two lists always pair one to one.

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <string_view>
#include <unordered_set>

#include "arguments.hpp"
#include "files.hpp"
#include "interruption.hpp"
#include "alphabet.hpp"
#include "messages.hpp"
#include "signal.hpp"
#include "signal_console.hpp"
#include "token_reader.hpp"

namespace {

constexpr const char* kProgram = "word_codes";

constexpr std::string_view kUsage =
    "Usage: word_codes [--fold | --signal [--spaced]] < WORDS > CODES\n"
    "Reads whitespace-separated words on standard input and writes, one line each,\n"
    "the Morse code of every word in the same order: its letters' codes run together,\n"
    "letters taken case-insensitively. A word holding anything but letters gets \"?\".\n"
    "Example: word_codes < wordsFiltered2.txt > wordsFiltered2_morse.txt\n"
    "  --fold    write the word list itself instead, ready for the decoders: each\n"
    "            word lowercased, once, in first-seen order; words holding anything\n"
    "            but letters are left out\n"
    "  --signal  write the text's signal instead, on one line: the codes of all its\n"
    "            characters run together, in the whole international code (letters,\n"
    "            digits, punctuation, procedural signs written <ar>); anything else\n"
    "            separates words, and is named in a warning\n"
    "  --spaced  with --signal, a blank between letters and \" / \" between words\n";

// Writes one line per word: the word's code, or "?" when appendWordCode refuses the word, so every
// input word yields exactly one line. The code buffer is reused across words and cleared first,
// since it is appended to.
void writeCode(std::string_view word, std::string& code, OutputFile& out) {
  // The hold covers both the code and its newline.
  HoldInterruptions wholeLine;
  code.clear();
  out.write(appendWordCode(word, code) ? code : "?");
  out.put('\n');
}

// The words of standard input, lowercased, each once. Returns the errno of
// a failed read, or 0.
int fold(OutputFile& out) {
  TokenReader words(stdin);
  std::unordered_set<std::string> seen;
  std::string_view word;
  while (words.next(word)) {
    std::string lowered(word);
    for (char& c : lowered)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    // A word is skipped if it is not plain or if insert finds it already seen, so each word is
    // written only at its first occurrence, in input order.
    if (!isPlainWord(lowered) || !seen.insert(lowered).second) continue;
    HoldInterruptions wholeLine;
    out.write(lowered);
    out.put('\n');
  }
  // A read error ends the loop as end of input would; main reports it after the words already
  // written.
  return words.readError();
}

// The signal of the text on standard input, as one line; `readError` gets
// the errno of a failed read, or 0. Bytes that are no character of the
// code separate words; the first of them and their count go to `leftOut`.
struct LeftOut {
  std::size_t count = 0;
  char first = 0;
};
std::string signalOfInput(bool spaced, int& readError, LeftOut& leftOut) {
  std::string text;
  readError = readWhole(stdin, text);
  const Alphabet& code = Alphabet::international();
  std::string signal;
  bool inWord = false;
  bool wordsBefore = false;
  for (std::size_t at = 0; at < text.size();) {
    // The matched character's text length sets the step, so a character written with several
    // bytes, such as a procedural sign like <ar>, is taken whole.
    const MorseCharacter* character = code.characterAt(std::string_view(text).substr(at));
    if (character == nullptr) {
      // A byte with no code ends the current word. Separators do so silently; any other byte is
      // counted, and the post-increment tests the count before it rises, so only the first such
      // byte is recorded.
      if (!isSeparator(static_cast<unsigned char>(text[at])) && leftOut.count++ == 0) leftOut.first = text[at];
      inWord = false;
      ++at;
      continue;
    }
    // With --spaced, a blank goes between characters of one word and " / " between words, with
    // nothing before the first character. For example, "hi yo" gives ".... .. / -.-- ---", while
    // unspaced it gives "......-.-----".
    if (spaced && wordsBefore) signal += inWord ? " " : " / ";
    signal += character->code;
    inWord = wordsBefore = true;
    at += character->text.size();
  }
  // Empty input still yields one line: a bare newline.
  return signal + '\n';
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (const auto status = parseArguments(argc, argv, kProgram, kUsage,
                                         {{"--fold", Takes::nothing}, {"--signal", Takes::nothing},
                                          {"--spaced", Takes::nothing}}, options))
    return *status;
  // Option combinations are checked before anything is read or written.
  if (options.has("--fold") && options.has("--signal"))
    return usageError(kProgram, "--fold and --signal do not go together");
  if (options.has("--spaced") && !options.has("--signal")) return usageError(kProgram, "--spaced needs --signal");
  guardStandardStreams();
  endCleanlyOnInterruption(kProgram, "");
  OutputFile out(stdout, "standard output");
  int readError = 0;
  try {
    if (options.has("--fold")) {
      readError = fold(out);
    } else if (options.has("--signal")) {
      LeftOut leftOut;
      const std::string signal = signalOfInput(options.has("--spaced"), readError, leftOut);
      {
        HoldInterruptions wholeLine;
        out.write(signal);
      }
      // The warning comes after the signal is written. For example, three left-out bytes starting
      // with '#' give "3 bytes with no Morse code left out (the first: '#')".
      if (leftOut.count > 0)
        warn(kProgram, std::to_string(leftOut.count) + (leftOut.count == 1 ? " byte" : " bytes") +
                           " with no Morse code left out (the first: '" +
                           escapedForTerminal(std::string(1, leftOut.first)) + "')");
    } else {
      TokenReader words(stdin);
      std::string_view word;
      std::string code;
      while (words.next(word)) writeCode(word, code, out);
      readError = words.readError();
    }
  } catch (const std::exception& error) {  // a word too long for memory
    return endWithFailure(kProgram, out, error);
  }
  // Output is closed before a read error is reported, and the read error's status is returned
  // instead of reportFailures'.
  if (readError != 0) {
    out.close();
    return reportError(kProgram, std::string("cannot read standard input: ") + std::strerror(readError));
  }
  out.close();
  // With no read error, the exit status comes from reportFailures over the output file.
  return reportFailures(kProgram, {&out});
}
