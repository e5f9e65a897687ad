/*
 * Parses a command line into Options, or settles the exit status when the program should not run.
 * parseArguments answers a lone "--help" or "--version" first, then walks the arguments in order:
 * operands go to the operand list up to `mostOperands`, and options are matched by their name
 * before any "=". Every refusal goes through usageError, and every text goes through writeAll,
 * which turns a failed write into kFailed.
 */
#include "arguments.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

ExitStatus writeAll(std::FILE* to, const std::string& text, ExitStatus status, std::string_view program) {
  // Cleared so that `reason` reflects only this write; EIO stands in when fwrite or fflush fails
  // without setting errno.
  errno = 0;
  const bool written = std::fwrite(text.data(), 1, text.size(), to) == text.size();
  const bool flushed = std::fflush(to) == 0;
  const int reason = errno != 0 ? errno : EIO;
  if (flushed && written) return status;
  // When the failed stream is stderr itself, no report is attempted.
  if (to != stderr) reportError(program, std::string("cannot write standard output: ") + std::strerror(reason));
  return kFailed;
}

}  // namespace

ExitStatus usageError(std::string_view program, std::string_view problem) {
  const std::string line =
      std::string(program) + ": " + std::string(problem) + "; see \"" + std::string(program) + " --help\"\n";
  return writeAll(stderr, line, kBadArguments, program);
}

namespace {

// The pointer refers to an element of `known`, so it stays valid only while the caller's list
// lives.
const KnownOption* find(std::initializer_list<KnownOption> known, std::string_view name) {
  for (const KnownOption& option : known)
    if (option.name == name) return &option;
  return nullptr;
}

}  // namespace

std::string Options::value(std::string_view name, const std::string& fallback) const {
  const auto found = given_.find(std::string(name));
  return found == given_.end() ? fallback : found->second;
}

namespace {

std::string quoted(std::string_view text) {
  std::string shown;
  shown.reserve(text.size() + 2);
  shown += '"';
  shown += text;
  shown += '"';
  return shown;
}

bool asksForHelp(std::string_view argument) { return argument == "--help" || argument == "-h"; }

// What is wrong with an operand beyond the `mostOperands` a program takes.
std::string operandTooMany(std::string_view operand, std::size_t mostOperands) {
  // With a limit of 2 and the operand x, this reads: takes at most 2 file names; "x" is one too
  // many.
  if (mostOperands == 0) return "takes no file name, yet was given " + quoted(operand);
  return "takes at most " + std::to_string(mostOperands) + " file name" + (mostOperands == 1 ? "" : "s") + "; " +
         quoted(operand) + " is one too many";
}

}  // namespace

std::optional<ExitStatus> parseArguments(int argc, char** argv, std::string_view program, std::string_view usage,
                                         std::initializer_list<KnownOption> known, Options& options,
                                         std::size_t mostOperands) {
  // Only a lone argument counts; alongside others, "--help" and "--version" are refused further
  // down.
  if (argc == 2 && asksForHelp(argv[1])) return writeAll(stdout, std::string(usage), kSucceeded, program);
  if (argc == 2 && std::string_view(argv[1]) == "--version")
    return writeAll(stdout, std::string(program) + " " + MORSE_VERSION + "\n", kSucceeded, program);
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    // A lone "-" and anything after "--" are operands. With `mostOperands` 1, "a b" is refused at
    // "b", because the list already holds one.
    if (optionsEnded || argument == "-" || argument.substr(0, 1) != "-") {
      if (options.operands().size() == mostOperands) return usageError(program, operandTooMany(argument, mostOperands));
      options.addOperand(std::string(argument));
      continue;
    }
    if (argument == "--") {
      optionsEnded = true;
      continue;
    }
    if (asksForHelp(argument) || argument == "--version")
      return usageError(program, quoted(argument) + " stands alone, with no other argument");
    // "--best=5" splits into the name "--best" and the value "5"; "--count=" is still attached, so
    // it is refused as taking no value.
    const std::size_t equals = argument.find('=');  // "-x" and "--x" alike are unknown
    const std::string_view name = argument.substr(0, equals);
    const KnownOption* option = find(known, name);
    const bool attached = equals != std::string_view::npos;
    if (option == nullptr) return usageError(program, "unknown option " + quoted(name));
    if (option->takes == Takes::value && !attached && i + 1 >= argc)
      return usageError(program, "option " + quoted(name) + " needs a value");
    if (option->takes == Takes::nothing && attached) return usageError(program, "option " + quoted(name) + " takes no value");
    // Checked by the known name, so "--best 5 --best=6" is refused as given twice.
    if (options.has(option->name)) return usageError(program, "option " + quoted(name) + " is given twice");
    if (option->takes == Takes::nothing)
      options.set(option->name, "");
    else
      options.set(option->name, attached ? std::string(argument.substr(equals + 1)) : argv[++i]);
  }
  return std::nullopt;
}

// With no known options and a limit of zero operands, any argument except a lone --help or
// --version is refused.
std::optional<ExitStatus> handleArguments(int argc, char** argv, std::string_view program, std::string_view usage) {
  Options none;
  return parseArguments(argc, argv, program, usage, {}, none);
}
