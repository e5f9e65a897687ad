#include "callsign_model.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <map>

namespace {

constexpr double kImpossible = -std::numeric_limits<double>::infinity();
constexpr double kSuffixLetters = 26;

bool isLetter(char c) { return c >= 'a' && c <= 'z'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

std::vector<CallsignModel::Part> partsByFrequency(const std::map<std::string, double>& counts, double total) {
  std::vector<CallsignModel::Part> parts;
  for (const auto& [text, count] : counts) parts.push_back({text, std::log(count / total)});
  return parts;
}

}  // namespace

std::optional<CallsignParts> callsignParts(std::string_view token) {
  std::string_view mark;
  if (const std::size_t slash = token.find('/'); slash != std::string_view::npos) {
    mark = token.substr(slash + 1);
    if (mark.empty() || mark.size() > 4 ||
        !std::all_of(mark.begin(), mark.end(), [](char c) { return isLetter(c) || isDigit(c); }))
      return std::nullopt;
    token = token.substr(0, slash);
  }
  std::size_t suffix = token.size();
  while (suffix > 0 && isLetter(token[suffix - 1])) --suffix;
  const std::size_t letters = token.size() - suffix;
  if (letters < 1 || letters > CallsignModel::kLongestSuffix || suffix < 2 || !isDigit(token[suffix - 1]))
    return std::nullopt;
  const std::string_view prefix = token.substr(0, suffix - 1);
  if (prefix.size() > 3 || !std::all_of(prefix.begin(), prefix.end(), [](char c) { return isLetter(c) || isDigit(c); }) ||
      std::none_of(prefix.begin(), prefix.end(), isLetter))
    return std::nullopt;
  return CallsignParts{token.substr(0, suffix), token.substr(suffix), mark};
}

CallsignModel::CallsignModel(const std::vector<std::string>& examples)
    : suffixLengthLogProb_(kLongestSuffix + 1, kImpossible) {
  std::map<std::string, double> heads;
  std::map<std::string, double> marks{{"", 0}};
  std::vector<double> lengths(kLongestSuffix + 1, 0);
  double total = 0;
  for (const std::string& example : examples) {
    const std::optional<CallsignParts> parts = callsignParts(example);
    if (!parts) continue;
    ++heads[std::string(parts->head)];
    ++marks[std::string(parts->mark)];
    ++lengths[parts->suffix.size()];
    ++total;
  }
  if (total == 0) return;
  heads_ = partsByFrequency(heads, total);
  marks_ = partsByFrequency(marks, total);  // "" sorts first
  for (std::size_t length = 1; length <= kLongestSuffix; ++length)
    if (lengths[length] > 0) suffixLengthLogProb_[length] = std::log(lengths[length] / total);
}

double CallsignModel::suffixLogProb(std::size_t letters) const {
  if (letters > kLongestSuffix) return kImpossible;
  return suffixLengthLogProb_[letters] - static_cast<double>(letters) * std::log(kSuffixLetters);
}

double CallsignModel::logProb(std::string_view token) const {
  const std::optional<CallsignParts> parts = callsignParts(token);
  if (!parts) return kImpossible;
  const auto find = [](const std::vector<Part>& in, std::string_view text) {
    const auto found = std::find_if(in.begin(), in.end(), [&](const Part& part) { return part.text == text; });
    return found == in.end() ? kImpossible : found->logProb;
  };
  return find(heads_, parts->head) + suffixLogProb(parts->suffix.size()) + find(marks_, parts->mark);
}
