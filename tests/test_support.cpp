/*
 * Shared helpers for the tests: a temporary directory that removes itself, whole-file reads and
 * writes, random element strings, code lookups, an edit distance, and finding and running the
 * built programs. runShell builds a single shell line that changes to the given directory, sets
 * TEST_DATA and PATH, and sends the three standard streams to and from files. Output and error go
 * into a TempDir it owns, and it reads them back before that directory is removed. programPath and
 * runShell both take their directories from PROGRAM_PATH, which is searched in order.
 */
#include "test_support.hpp"

#include <algorithm>
#include <cstdlib>
#include <numeric>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>

#include "alphabet.hpp"

namespace fs = std::filesystem;

TempDir::TempDir() {
  std::string pattern = (fs::temp_directory_path() / "morse-test-XXXXXX").string();
  // mkdtemp fills in the trailing XXXXXX in place, so it writes through the string's own buffer,
  // which then holds the made name.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a temporary directory");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  // This overload takes an error_code, so the destructor never throws; a failed removal is
  // dropped.
  fs::remove_all(path_, ignored);
}

std::string readFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

void writeFile(const fs::path& file, const std::string& content) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << content;
}

namespace {

std::string quoted(const std::string& text) {
  std::string out = "'";
  // Each single quote closes the quoting, adds an escaped quote and reopens it, so it's becomes
  // 'it'\''s'.
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

}  // namespace

std::string randomSignal(std::mt19937& rng, std::size_t length, std::string_view symbols) {
  std::string signal;
  signal.reserve(length);
  // symbols must not be empty, since its size is the divisor.
  for (std::size_t i = 0; i < length; ++i) signal += symbols[rng() % symbols.size()];
  return signal;
}

std::string codeOf(std::string_view word) {
  std::string code;
  // If appendWordCode fails, the result is "", even if code was partly filled.
  return appendWordCode(word, code) ? code : "";
}

std::string elementsOf(std::string_view text) {
  std::string elements;
  // Blanks are dropped, so "e t" gives ".-" with no gap between letters.
  for (char c : text)
    if (c != ' ') Alphabet::international().appendCode(std::string(1, c), elements);
  return elements;
}

std::size_t editDistance(std::string_view a, std::string_view b) {
  // Only one row is kept: after pass i, row[j] is the distance between a's first i characters and
  // b's first j. For example, "ab" against "b" ends with row[1] == 1.
  std::vector<std::size_t> row(b.size() + 1);
  std::iota(row.begin(), row.end(), 0);
  for (std::size_t i = 1; i <= a.size(); ++i) {
    // diagonal carries the previous row's row[j-1] past its overwrite, which is the substitution
    // cell.
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] != b[j - 1])});
      diagonal = above;
    }
  }
  return row[b.size()];
}

std::vector<std::string> programNames() {
  std::vector<std::string> names;
  std::istringstream list(PROGRAM_NAMES);
  for (std::string name; std::getline(list, name, ',');) names.push_back(name);
  return names;
}

std::string programPath(const std::string& name) {
  std::istringstream directories(PROGRAM_PATH);
  std::string directory;
  // The first directory holding name wins.
  while (std::getline(directories, directory, ':'))
    if (fs::exists(fs::path(directory) / name)) return (fs::path(directory) / name).string();
  throw std::runtime_error("program not built: " + name);
}

RunResult runShell(const std::string& command, const fs::path& dir, const fs::path& input,
                   const std::string& firstOnPath) {
  TempDir capture;
  const fs::path out = capture.path() / "stdout";
  const fs::path err = capture.path() / "stderr";
  // firstOnPath comes before the built programs so its commands shadow them. The caller's PATH
  // comes last; "$PATH" is left unquoted in the line so the outer shell expands it.
  const std::string line = "cd " + quoted(dir.string()) + " && TEST_DATA=" + quoted(TEST_DATA) + " PATH=" + quoted((firstOnPath.empty() ? "" : firstOnPath + ":") + PROGRAM_PATH) +
                           ":\"$PATH\" /bin/sh -c " + quoted(command) + " < " +
                           quoted(input.string()) + " > " + quoted(out.string()) + " 2> " +
                           quoted(err.string());
  const int raw = std::system(line.c_str());
  int status = -1;
  if (WIFEXITED(raw)) status = WEXITSTATUS(raw);
  // A signal gives 128 plus its number. If neither case holds, status stays -1.
  if (WIFSIGNALED(raw)) status = 128 + WTERMSIG(raw);
  // The captures are read before capture goes out of scope and deletes them.
  return {status, readFile(out), readFile(err)};
}
