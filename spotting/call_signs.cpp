#include "call_signs.hpp"

#include <algorithm>
#include <cctype>
#include <vector>

#include "callsign_model.hpp"
#include "itu_prefixes_text.hpp"

namespace {

// One line of the table: the series FIRST-LAST, three characters each.
struct Series {
  std::string first, last;
  std::string_view country;
};

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isAlphanumeric(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; }

std::vector<Series> readSeries() {
  std::vector<Series> table;
  std::string_view text = kItuPrefixesText;
  while (!text.empty()) {
    const std::size_t end = std::min(text.find('\n'), text.size());
    const std::string_view line = text.substr(0, end);
    text.remove_prefix(std::min(end + 1, text.size()));
    if (line.size() < 9 || line.front() == '#' || line[3] != '-' || line[7] != ' ') continue;
    table.push_back({std::string(line.substr(0, 3)), std::string(line.substr(4, 3)), line.substr(8)});
  }
  return table;
}

const std::vector<Series>& allSeries() {
  static const std::vector<Series> table = readSeries();
  return table;
}

// A series holds a call's first characters (uppercase) when the first is its
// own, and the second lies within its range of the same kind; a series
// that splits one second character (SSA-SSM) is told by the third where
// that is a letter. A call whose second character is a digit ("K1ABC",
// "F5XY") belongs to a nation that holds every series of its first letter,
// as the Radio Regulations allow such calls to those nations only.
bool holds(const Series& series, std::string_view call) {
  if (call.empty() || call[0] != series.first[0]) return false;
  const bool wholeLetter = series.first[1] == 'A' && series.last[1] == 'Z';
  if (call.size() == 1) return wholeLetter;
  const char second = call[1];
  if (isDigit(second) != isDigit(series.first[1])) return wholeLetter && isDigit(second);
  if (second < series.first[1] || second > series.last[1]) return false;
  if (series.first[1] != series.last[1] || call.size() < 3 || isDigit(call[2])) return true;
  return call[2] >= series.first[2] && call[2] <= series.last[2];
}

std::string upper(std::string_view text) {
  std::string result(text);
  for (char& c : result) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return result;
}

std::string lower(std::string_view text) {
  std::string result(text);
  for (char& c : result) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return result;
}

// A country prefix before a call: one to four letters and digits ("f",
// "ea5", "vp2e") in an allocated series.
bool isCountryPrefix(std::string_view part) {
  return !part.empty() && part.size() <= 4 && std::all_of(part.begin(), part.end(), isAlphanumeric) &&
         allocatedTo(part).has_value();
}

// A mark after a call: "p", "qrp", "mm", "7".
bool isMark(std::string_view part) {
  return !part.empty() && part.size() <= CallsignModel::kLongestMark &&
         std::all_of(part.begin(), part.end(), isAlphanumeric);
}

// Marks a call may carry after it: "ve3jsn/qrp/mm".
constexpr std::size_t kMostMarks = 2;

}  // namespace

std::optional<std::string_view> allocatedTo(std::string_view call) {
  const std::string key = upper(call.substr(0, std::min<std::size_t>(call.size(), 3)));
  for (const Series& series : allSeries())
    if (holds(series, key)) return series.country;
  return std::nullopt;
}

std::optional<std::string> sentCallsign(std::string_view token) {
  const std::string lowered = lower(token);
  std::vector<std::string_view> parts;
  for (std::string_view rest = lowered;;) {
    const std::size_t slash = rest.find('/');
    parts.push_back(rest.substr(0, slash));
    if (slash == std::string_view::npos) break;
    rest.remove_prefix(slash + 1);
  }
  // The call itself is the first part of a callsign's shape: a country
  // prefix may stand before it, marks ("p", "qrp", "mm") after it.
  std::size_t call = 0;
  while (call < parts.size() && !callsignParts(parts[call])) ++call;
  if (call >= parts.size() || call > 1 || parts.size() - call - 1 > kMostMarks) return std::nullopt;
  if (call == 1 && !isCountryPrefix(parts[0])) return std::nullopt;
  for (std::size_t mark = call + 1; mark < parts.size(); ++mark)
    if (!isMark(parts[mark])) return std::nullopt;
  if (!allocatedTo(parts[call])) return std::nullopt;
  return upper(lowered);
}
