/*
 * Writes error and warning lines to standard error. Each line is built whole in memory first and
 * then handed to stdio in a single fwrite call, not piece by piece.
 */
#include "messages.hpp"

#include <cstdio>
#include <string>

namespace {

// Reserving program + infix + message + 1 bytes for the newline lets the appends run without
// growing the string.
void writeLine(std::string_view program, std::string_view infix, std::string_view message) {
  std::string line;
  line.reserve(program.size() + infix.size() + message.size() + 1);
  line.append(program).append(infix).append(message).push_back('\n');
  std::fwrite(line.data(), 1, line.size(), stderr);
}

}  // namespace

ExitStatus reportError(std::string_view program, std::string_view message) {
  writeLine(program, ": ", message);
  return kFailed;
}

void warn(std::string_view program, std::string_view message) { writeLine(program, ": warning: ", message); }
