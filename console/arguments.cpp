#include "arguments.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

ExitStatus writeAll(std::FILE* to, const std::string& text, ExitStatus status, std::string_view program) {
  errno = 0;
  const bool written = std::fwrite(text.data(), 1, text.size(), to) == text.size();
  const bool flushed = std::fflush(to) == 0;
  const int reason = errno != 0 ? errno : EIO;
  if (flushed && written) return status;
  if (to != stderr) reportError(program, std::string("cannot write standard output: ") + std::strerror(reason));
  return kFailed;
}

}  // namespace

ExitStatus usageError(std::string_view program, std::string_view usage) {
  return writeAll(stderr, std::string(usage), kBadArguments, program);
}

namespace {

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

std::optional<ExitStatus> parseArguments(int argc, char** argv, std::string_view program, std::string_view usage,
                                         std::initializer_list<KnownOption> known, Options& options,
                                         std::size_t mostOperands) {
  if (argc == 2 && std::string_view(argv[1]) == "--help")
    return writeAll(stdout, std::string(usage), kSucceeded, program);
  if (argc == 2 && std::string_view(argv[1]) == "--version")
    return writeAll(stdout, std::string(program) + " " + MORSE_VERSION + "\n", kSucceeded, program);
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument == "-" || argument.substr(0, 1) != "-") {
      if (options.operands().size() == mostOperands) return usageError(program, usage);
      options.addOperand(std::string(argument));
      continue;
    }
    const std::size_t equals = argument.find('=');  // "-x" and "--x" alike are unknown
    const KnownOption* option = find(known, argument.substr(0, equals));
    const bool attached = equals != std::string_view::npos;
    const bool valueMissing = option != nullptr && option->takesValue && !attached && i + 1 >= argc;
    const bool valueUnwanted = option != nullptr && !option->takesValue && attached;
    if (option == nullptr || valueMissing || valueUnwanted || options.has(option->name))
      return usageError(program, usage);
    if (!option->takesValue)
      options.set(option->name, "");
    else
      options.set(option->name, attached ? std::string(argument.substr(equals + 1)) : argv[++i]);
  }
  return std::nullopt;
}

std::optional<ExitStatus> handleArguments(int argc, char** argv, std::string_view program, std::string_view usage) {
  Options none;
  return parseArguments(argc, argv, program, usage, {}, none);
}
