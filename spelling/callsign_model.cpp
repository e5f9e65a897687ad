/*
 * Scores tokens as callsigns. callsignParts cuts a token into head, suffix and optional mark. The
 * constructor turns counts of those parts over example callsigns into log probabilities, keeping
 * Witten-Bell's share for heads not seen. logProb sums the log probabilities of the head, the
 * suffix length and the mark.
 */
#include "callsign_model.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

namespace {

constexpr double kImpossible = -std::numeric_limits<double>::infinity();
constexpr double kSuffixLetters = 26;
constexpr double kDigits = 10;
constexpr double kPrefixCharacters = 36;  // letters and digits

bool isLetter(char c) { return c >= 'a' && c <= 'z'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isLetterOrDigit(char c) { return isLetter(c) || isDigit(c); }

}  // namespace

CallsignCharacter callsignCharacterOf(std::string_view character) {
  if (character.size() != 1) return CallsignCharacter::other;
  return isLetter(character[0]) ? CallsignCharacter::letter
         : isDigit(character[0]) ? CallsignCharacter::digit
                                 : CallsignCharacter::other;
}

std::optional<CallsignParts> callsignParts(std::string_view token) {
  std::string_view mark;
  if (const std::size_t slash = token.find('/'); slash != std::string_view::npos) {
    mark = token.substr(slash + 1);
    // A second slash would fall inside the mark and fail the letter-or-digit test.
    if (mark.empty() || mark.size() > CallsignModel::kLongestMark || !std::all_of(mark.begin(), mark.end(), isLetterOrDigit))
      return std::nullopt;
    token = token.substr(0, slash);
  }
  std::size_t suffix = token.size();
  while (suffix > 0 && isLetter(token[suffix - 1])) --suffix;
  const std::size_t letters = token.size() - suffix;
  // suffix < 2 would leave no prefix before the digit.
  if (letters < 1 || letters > CallsignModel::kLongestSuffix || suffix < 2 || !isDigit(token[suffix - 1]))
    return std::nullopt;
  const std::string_view prefix = token.substr(0, suffix - 1);
  if (prefix.size() > CallsignModel::kLongestPrefix || !std::all_of(prefix.begin(), prefix.end(), isLetterOrDigit) ||
      std::none_of(prefix.begin(), prefix.end(), isLetter))
    return std::nullopt;
  return CallsignParts{token.substr(0, suffix), token.substr(suffix), mark};
}

CallsignModel::CallsignModel(const std::vector<std::string>& examples)
    : newHeadLogProb_(kLongestPrefix + 1, kImpossible), suffixLengthLogProb_(kLongestSuffix + 1, kImpossible) {
  std::map<std::string, double> heads;
  // The empty mark is always listed, so a token with no mark is found even when no example lacks
  // one. It then scores minus infinity from its zero count.
  std::map<std::string, double> marks{{"", 0}};
  std::vector<double> prefixLengths(kLongestPrefix + 1, 0);
  std::vector<double> suffixLengths(kLongestSuffix + 1, 0);
  double total = 0;
  for (const std::string& example : examples) {
    const std::optional<CallsignParts> parts = callsignParts(example);
    if (!parts) continue;
    ++heads[std::string(parts->head)];
    ++marks[std::string(parts->mark)];
    ++prefixLengths[parts->head.size() - 1];
    ++suffixLengths[parts->suffix.size()];
    ++total;
  }
  if (total == 0) return;
  const double kinds = static_cast<double>(heads.size());
  // For example, 10 examples with 4 distinct heads set aside 4/14 for new heads.
  const double newHead = kinds / (total + kinds);
  for (std::size_t length = 1; length <= kLongestPrefix; ++length) {
    // Prefixes of `length` letters and digits with a letter among them, then the digit.
    const double prefixes = std::pow(kPrefixCharacters, length) - std::pow(kDigits, length);
    if (prefixLengths[length] > 0)
      newHeadLogProb_[length] = std::log(newHead * prefixLengths[length] / total / prefixes / kDigits);
  }
  for (const auto& [text, count] : heads)
    heads_.push_back(
        {text, std::log((1 - newHead) * count / total + std::exp(newHeadLogProb(text.size() - 1)))});
  for (const auto& [text, count] : marks) marks_.push_back({text, std::log(count / total)});  // "" sorts first
  for (std::size_t length = 1; length <= kLongestSuffix; ++length)
    if (suffixLengths[length] > 0) suffixLengthLogProb_[length] = std::log(suffixLengths[length] / total);
}

double CallsignModel::newHeadLogProb(std::size_t characters) const {
  return characters > kLongestPrefix ? kImpossible : newHeadLogProb_[characters];
}

double CallsignModel::suffixLogProb(std::size_t letters) const {
  if (letters > kLongestSuffix) return kImpossible;
  // Each letter is any of 26, all alike. Three letters at a length share of 0.5 give ln 0.5 - 3 ln
  // 26.
  return suffixLengthLogProb_[letters] - static_cast<double>(letters) * std::log(kSuffixLetters);
}

double CallsignModel::logProb(std::string_view token) const {
  const std::optional<CallsignParts> parts = callsignParts(token);
  // marks_ is empty only when no example had a callsign's shape.
  if (!parts || marks_.empty()) return kImpossible;
  const auto head = std::find_if(heads_.begin(), heads_.end(), [&](const Part& part) { return part.text == parts->head; });
  const auto mark = std::find_if(marks_.begin(), marks_.end(), [&](const Part& part) { return part.text == parts->mark; });
  if (mark == marks_.end()) return kImpossible;
  return (head == heads_.end() ? newHeadLogProb(parts->head.size() - 1) : head->logProb) +
         suffixLogProb(parts->suffix.size()) + mark->logProb;
}
