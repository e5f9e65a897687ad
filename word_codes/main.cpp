// word_codes: turns a word list into the matching code list, one code per
// word in the same order, so the two lists always pair one to one.

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <string_view>

#include "arguments.hpp"
#include "files.hpp"
#include "interruption.hpp"
#include "morse_alphabet.hpp"
#include "token_reader.hpp"

namespace {

constexpr const char* kProgram = "word_codes";

constexpr std::string_view kUsage =
    "Usage: word_codes < WORDS > CODES\n"
    "Reads whitespace-separated words on standard input and writes, one line each,\n"
    "the Morse code of every word in the same order: its letters' codes run together,\n"
    "letters taken case-insensitively. A word holding anything but letters gets \"?\".\n"
    "Example: word_codes < wordsFiltered2.txt > wordsFiltered2_morse.txt\n";

void writeCode(std::string_view word, std::string& code, OutputFile& out) {
  HoldInterruptions wholeLine;
  code.clear();
  out.write(appendWordCode(word, code) ? code : "?");
  out.put('\n');
}

}  // namespace

int main(int argc, char** argv) {
  if (const int status = handleArguments(argc, argv, kProgram, kUsage); status >= 0) return status;
  guardStandardStreams();
  endCleanlyOnInterruption(kProgram, "");
  OutputFile out(stdout, "standard output");
  try {
    TokenReader words(stdin);
    std::string_view word;
    std::string code;
    while (words.next(word)) writeCode(word, code, out);
  } catch (const std::exception& error) {  // a word too long for memory
    return endWithFailure(kProgram, out, error);
  }
  if (std::ferror(stdin)) {
    out.close();
    std::fprintf(stderr, "%s: cannot read standard input: %s\n", kProgram, std::strerror(errno));
    return 1;
  }
  out.close();
  return reportFailures(kProgram, {&out});
}
