// The ARPA checks. The library reads an ARPA file line by line, trimming
// blanks and skipping empty lines and lines that start with '#'; it takes the
// counts after "\data\" on trust, reads exactly that many lines per order, and
// looks every word of an n-gram up among the unigrams without checking that
// it is there. An n-gram whose history (its words but the last) is missing
// leaves the library's trie without the node that scoring later walks through.

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "model_check.hpp"

namespace {

// The library indexes n-grams of one order with at most 25 bits.
constexpr std::uint64_t kMostEntries = (1u << 25) - 1;

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// The lines as the library sees them: trimmed, without empty and comment
// lines, each with its line number for messages.
class ArpaLines {
 public:
  explicit ArpaLines(std::string_view text) : text_(text) {}

  // The next meaningful line; false at the end of the text. Sets `problem`
  // for a byte the library would misread (a NUL or another control byte).
  bool next(std::string_view& line, std::string& problem) {
    while (at_ < text_.size()) {
      std::size_t end = text_.find('\n', at_);
      if (end == std::string_view::npos) end = text_.size();
      line = text_.substr(at_, end - at_);
      at_ = end + 1;
      ++number_;
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      for (char c : line)
        if (static_cast<unsigned char>(c) < 0x20 && c != '\t') {
          problem = lineNote() + "a control byte";
          return false;
        }
      while (!line.empty() && isBlank(line.front())) line.remove_prefix(1);
      while (!line.empty() && isBlank(line.back())) line.remove_suffix(1);
      if (!line.empty() && line.front() != '#') return true;
    }
    return false;
  }

  std::string lineNote() const { return "line " + std::to_string(number_) + ": "; }

 private:
  std::string_view text_;
  std::size_t at_ = 0;
  std::size_t number_ = 0;
};

std::vector<std::string_view> fieldsOf(std::string_view line) {
  std::vector<std::string_view> fields;
  std::size_t at = 0;
  while (at < line.size()) {
    while (at < line.size() && isBlank(line[at])) ++at;
    std::size_t end = at;
    while (end < line.size() && !isBlank(line[end])) ++end;
    if (end > at) fields.push_back(line.substr(at, end - at));
    at = end;
  }
  return fields;
}

bool isFiniteNumber(std::string_view field) {
  const std::string text(field);
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  return end == text.c_str() + text.size() && !text.empty() && std::isfinite(value);
}

// A decimal count in [1, kMostEntries], or 0.
std::uint64_t countOf(std::string_view digits) {
  if (digits.empty() || digits.size() > 9) return 0;
  std::uint64_t value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return 0;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return value <= kMostEntries ? value : 0;
}

// The counts of "ngram N=C" lines after \data\, in order from 1; empty with
// `problem` set when they are malformed.
std::vector<std::uint64_t> readCounts(ArpaLines& lines, std::string_view& line, std::string& problem) {
  std::vector<std::uint64_t> counts;
  while (lines.next(line, problem)) {
    if (line.substr(0, 5) != "ngram") return counts;
    std::string_view rest = line.substr(5);
    while (!rest.empty() && isBlank(rest.front())) rest.remove_prefix(1);
    const std::size_t equals = rest.find('=');
    const std::uint64_t order = countOf(rest.substr(0, equals));
    const std::uint64_t count = equals == std::string_view::npos ? 0 : countOf(rest.substr(equals + 1));
    if (order != counts.size() + 1 || count == 0) {
      problem = lines.lineNote() + "expected \"ngram " + std::to_string(counts.size() + 1) + "=COUNT\" with a count from 1";
      return {};
    }
    if (counts.size() == kMostModelOrder) {
      problem = lines.lineNote() + "more than " + std::to_string(kMostModelOrder) + " orders";
      return {};
    }
    counts.push_back(count);
  }
  if (problem.empty()) problem = "the file ends in the \\data\\ section";
  return {};
}

std::string sectionDisagrees(int order, std::uint64_t count, const char* moreOrFewer) {
  const std::string n = std::to_string(order);
  return "the \\" + n + "-grams: section lists " + moreOrFewer + " n-grams than \"ngram " + n + "=" +
         std::to_string(count) + "\" says";
}

std::string tooMany(int order, std::uint64_t count) { return sectionDisagrees(order, count, "more"); }
std::string tooFew(int order, std::uint64_t count) { return sectionDisagrees(order, count, "fewer"); }

// The n-grams read so far, each as the unigram ids of its words packed into
// a string, by order.
class ListedNgrams {
 public:
  explicit ListedNgrams(int order) : byOrder_(static_cast<std::size_t>(order)) {}

  // Adds the n-gram of `words` (its probability field left out); the reason
  // when it cannot be added.
  std::string add(const std::vector<std::string_view>& words) {
    const std::size_t n = words.size();
    std::string key;
    for (std::string_view word : words) {
      if (n == 1) unigramId_.try_emplace(word, static_cast<std::uint32_t>(unigramId_.size()));
      const auto found = unigramId_.find(word);
      if (found == unigramId_.end()) return "the word \"" + std::string(word) + "\" is not among the 1-grams";
      key.append(reinterpret_cast<const char*>(&found->second), sizeof found->second);
    }
    const std::string order = std::to_string(n);
    if (n > 1 && !byOrder_[n - 2].count(key.substr(0, key.size() - sizeof(std::uint32_t))))
      return "the history of this " + order + "-gram is not listed";
    // A unigram listed twice is harmless: the library scores the first.
    if (!byOrder_[n - 1].insert(std::move(key)).second && n > 1) return "this " + order + "-gram is listed twice";
    return "";
  }

 private:
  std::unordered_map<std::string_view, std::uint32_t> unigramId_;
  std::vector<std::unordered_set<std::string>> byOrder_;
};

// The reason the line of an n-gram of order `n` (of a model of `order`
// orders) is malformed, or "" after adding it to `listed`.
std::string entryProblem(std::string_view line, int n, ListedNgrams& listed) {
  std::vector<std::string_view> fields = fieldsOf(line);
  const std::size_t wanted = static_cast<std::size_t>(n) + 1;
  if (fields.size() != wanted && fields.size() != wanted + 1)
    return "expected a probability, " + std::to_string(n) + " word(s) and an optional back-off";
  if (!isFiniteNumber(fields[0]) || (fields.size() == wanted + 1 && !isFiniteNumber(fields.back())))
    return "a probability or back-off that is not a number";
  fields.resize(wanted);
  fields.erase(fields.begin());
  return listed.add(fields);
}

}  // namespace

std::string arpaProblem(std::string_view text) {
  ArpaLines lines(text);
  std::string problem;
  std::string_view line;
  while (lines.next(line, problem) && line != "\\data\\") {
  }
  if (!problem.empty()) return problem;
  if (line != "\\data\\") return "no \\data\\ line";
  const std::vector<std::uint64_t> counts = readCounts(lines, line, problem);
  if (counts.empty()) return problem.empty() ? lines.lineNote() + "no \"ngram 1=COUNT\" line" : problem;

  const int order = static_cast<int>(counts.size());
  ListedNgrams listed(order);
  for (int n = 1; n <= order; ++n) {
    const std::string header = std::string(1, '\\').append(std::to_string(n)).append("-grams:");
    if (n > 1 && !lines.next(line, problem)) return problem.empty() ? "the file ends before " + header : problem;
    if (line != header && n > 1 && line.front() != '\\') return lines.lineNote() + tooMany(n - 1, counts[n - 2]);
    if (line != header) return lines.lineNote() + "expected " + header;
    for (std::uint64_t entry = 0; entry < counts[n - 1]; ++entry) {
      if (!lines.next(line, problem) || line.front() == '\\')
        return problem.empty() ? lines.lineNote() + tooFew(n, counts[n - 1]) : problem;
      if (const std::string malformed = entryProblem(line, n, listed); !malformed.empty())
        return lines.lineNote() + malformed;
    }
  }
  if (!lines.next(line, problem)) return problem.empty() ? "the file ends without \\end\\" : problem;
  if (line != "\\end\\")
    return lines.lineNote() + (line.front() != '\\' ? tooMany(order, counts.back()) : "expected \\end\\");
  return "";
}
