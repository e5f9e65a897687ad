#pragma once

#include <string_view>

// The exit statuses every program shares (an interruption adds 128 + n).
enum ExitStatus : int {
  kSucceeded = 0,
  kFailed = 1,       // an error: a file that cannot be read or written, no decoding, memory
  kBadArguments = 2  // the command line, refused before any file is touched
};

// Writes "<program>: <message>" as one line to standard error and returns
// kFailed, so that a failing step can end with `return reportError(...)`.
ExitStatus reportError(std::string_view program, std::string_view message);

// Writes "<program>: warning: <message>" as one line to standard error.
void warn(std::string_view program, std::string_view message);
