#pragma once

#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "messages.hpp"

// Whether an option takes a value: "--count" none, "--best 5" (or
// "--best=5") the next argument.
enum class Takes { nothing, value };

// An option a program accepts besides --help and --version.
struct KnownOption {
  std::string_view name;  // "--count"
  Takes takes;
};

// The options given on a command line, each at most once.
class Options {
 public:
  bool has(std::string_view name) const { return given_.count(std::string(name)) != 0; }
  // The value of an option that takes one, or `fallback` when it was not given.
  std::string value(std::string_view name, const std::string& fallback) const;
  void set(std::string_view name, std::string value) { given_[std::string(name)] = std::move(value); }
  // The arguments that are no option ("-" among them), in order.
  const std::vector<std::string>& operands() const { return operands_; }
  void addOperand(std::string operand) { operands_.push_back(std::move(operand)); }

 private:
  std::map<std::string, std::string> given_;
  std::vector<std::string> operands_;
};

// Handles a program's command line before it touches any file. With no
// arguments, or only options of `known` (a value as the next argument or
// after "=": "--best 5", "--best=5") and at most `mostOperands` operands
// (every argument after "--" is one), it fills `options` and returns
// nothing: the program runs. Otherwise it returns the status to end with:
// "--help" (or "-h") alone prints `usage` to standard output, "--version"
// alone prints the version; both return kSucceeded. Anything else (an
// unknown or repeated option, a missing value, an operand too many) is named
// by usageError. When the text cannot be written, says so on standard error
// and returns kFailed.
std::optional<ExitStatus> parseArguments(int argc, char** argv, std::string_view program, std::string_view usage,
                                         std::initializer_list<KnownOption> known, Options& options,
                                         std::size_t mostOperands = 0);

// Refuses a command line: prints one line naming the `problem` and pointing
// to --help on standard error, and returns kBadArguments (kFailed when it
// cannot be written).
ExitStatus usageError(std::string_view program, std::string_view problem);

// parseArguments for a program that takes no options.
std::optional<ExitStatus> handleArguments(int argc, char** argv, std::string_view program, std::string_view usage);
