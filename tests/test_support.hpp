#pragma once

#include <filesystem>
#include <random>
#include <string>
#include <string_view>
#include <vector>

// A fresh directory under the system's temporary directory, removed with its content.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

std::string readFile(const std::filesystem::path& file);
void writeFile(const std::filesystem::path& file, const std::string& content);

// `length` bytes drawn from `symbols`.
std::string randomSignal(std::mt19937& rng, std::size_t length, std::string_view symbols = ".-");

// The gapless code of `word` (letters a..z, either case); "" when it holds anything else.
std::string codeOf(std::string_view word);

// The elements of `text` in the international code, run together (blanks
// skipped, as a keying's dots and dashes are read).
std::string elementsOf(std::string_view text);

// The edit distance between two strings (insertions, deletions, substitutions).
std::size_t editDistance(std::string_view a, std::string_view b);

// The path of the built program `name` (word_decoder, letter_decoder, ...).
std::string programPath(const std::string& name);

// The names of every program the project builds.
std::vector<std::string> programNames();

struct RunResult {
  int status;  // exit status, or 128 + signal number
  std::string out;
  std::string err;
};

// Runs `command` with /bin/sh in `dir`, standard input from `input`, TEST_DATA
// naming the tests' data folder, and the built programs first on PATH (after `firstOnPath`, when given); collects
// standard output and standard error.
RunResult runShell(const std::string& command, const std::filesystem::path& dir,
                   const std::filesystem::path& input, const std::string& firstOnPath = "");
