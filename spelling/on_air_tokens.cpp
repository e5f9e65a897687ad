/*
 * Builds the on-air tokens the spelling model learns from: radio words split out of a bundled
 * text, plus generated callsigns, reports, serials, numbers and temperatures. Each generator uses
 * a Mersenne Twister with a fixed seed, so every run yields the same tokens. onAirCharacterCounts
 * splits each token into the alphabet's characters and counts them, weighting each radio word
 * kRadioWordSends times and each shape once.
 */
#include "on_air_tokens.hpp"

#include <cctype>

#include <cstdint>
#include <random>

#include "callsign_model.hpp"
#include "radio_words_text.hpp"

std::vector<std::string_view> radioWords() {
  std::vector<std::string_view> words;
  const std::string_view text = kRadioWordsText;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t start = text.find_first_not_of(" \t\r\n", at);
    // Only whitespace is left, so there are no more words.
    if (start == std::string_view::npos) break;
    // find_first_of gives npos for the last word; the clamp ends that word at the text's end.
    const std::size_t end = std::min(text.find_first_of(" \t\r\n", start), text.size());
    words.push_back(text.substr(start, end - start));
    at = end;
  }
  return words;
}

namespace {

constexpr std::string_view kPrefixes[] = {
    "k",  "w",  "n",  "aa", "ab", "ac", "ad", "ae", "af", "ai", "kb", "kc", "kd", "ke", "kf", "kg", "ki",
    "kj", "kk", "kn", "ko", "wa", "wb", "wd", "n", "ve", "va", "g",  "m",  "2e", "gm", "gw", "gi", "ei",
    "dl", "dk", "dj", "do", "f",  "i",  "iz", "ea", "ec", "ct", "on", "pa", "pd", "hb", "oe", "ok", "om",
    "sp", "sq", "ha", "yo", "lz", "yu", "9a", "s5", "sv", "oh", "sm", "sa", "la", "oz", "tf", "es", "yl",
    "ly", "ur", "ut", "ua", "r",  "rv", "ja", "jh", "jr", "bg", "by", "hl", "ds", "du", "vk", "zl", "zs",
    "lu", "py", "pu", "ce", "cx", "xe", "vu", "4x", "a6", "9k", "5b", "kh6", "kl7", "kp4", "vp8", "3b8",
};
constexpr std::string_view kPortable[] = {"/p", "/m", "/qrp", "/mm", "/am", "/1", "/2", "/3", "/4", "/5"};

char randomLetter(std::mt19937& random) { return static_cast<char>('a' + random() % 26); }
char randomDigit(std::mt19937& random) { return static_cast<char>('0' + random() % 10); }

std::string callsign(std::mt19937& random) {
  std::string call(kPrefixes[random() % std::size(kPrefixes)]);
  // Prefixes that already end in a digit, such as "kh6", take no second digit, giving for example
  // "kh6abc".
  if (call.back() < '0' || call.back() > '9') call += randomDigit(random);
  for (std::size_t i = 0, n = 1 + random() % 3; i < n; ++i) call += randomLetter(random);
  // About one call in ten gets a portable mark such as "/p".
  if (random() % 10 == 0) call += kPortable[random() % std::size(kPortable)];
  return call;
}

// Readability 1-5, strength 1-9, tone 9; contesters send 5nn, nine cut to n.
std::string report(std::mt19937& random) {
  // Half of the reports are the contest ones.
  if (random() % 2 == 0) return random() % 2 == 0 ? "599" : "5nn";
  // Braced initialisers are evaluated left to right, so readability comes from the first draw:
  // draws 1 then 4 give "459".
  std::string sent{static_cast<char>('3' + random() % 3), static_cast<char>('1' + random() % 9), '9'};
  return sent;
}

// Contest serials, zero-padded, sometimes with the cut numbers t (0) and n (9).
std::string serial(std::mt19937& random) {
  std::string number = std::to_string(1 + random() % 999);
  // Pads to three digits: 42 becomes "042".
  number.insert(0, 3 - number.size(), '0');
  // One serial in four is cut, so "090" becomes "tnt".
  if (random() % 4 == 0)
    for (char& digit : number) digit = digit == '0' ? 't' : digit == '9' ? 'n' : digit;
  return number;
}

std::string number(std::mt19937& random) {
  // The first digit is 1-9, so there is no leading zero; zero to three more digits follow.
  std::string digits(1, static_cast<char>('1' + random() % 9));
  for (std::size_t i = 0, n = random() % 4; i < n; ++i) digits += randomDigit(random);
  return digits;
}

}  // namespace

std::vector<std::string> onAirShapes(std::size_t count) {
  std::mt19937 random(7373);  // one fixed draw: the same tokens every run
  std::vector<std::string> tokens;
  tokens.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    // Of every five tokens, two are callsigns, then a report, a serial and a number.
    switch (i % 5) {
      case 0:
      case 1: tokens.push_back(callsign(random)); break;
      case 2: tokens.push_back(report(random)); break;
      case 3: tokens.push_back(serial(random)); break;
      default: tokens.push_back(number(random)); break;
    }
  }
  return tokens;
}

// Celsius from a winter's -20 to a summer's 40, now and then Fahrenheit.
std::vector<std::string> onAirTemperatures(std::size_t count) {
  std::mt19937 random(2273);  // one fixed draw: the same tokens every run
  std::vector<std::string> tokens;
  tokens.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    const bool fahrenheit = random() % 4 == 0;
    // Fahrenheit runs from -5 to 105 and Celsius from -20 to 40; for example, a Celsius draw of 25
    // gives "5c".
    const int degrees = fahrenheit ? static_cast<int>(random() % 111) - 5 : static_cast<int>(random() % 61) - 20;
    tokens.push_back(std::to_string(degrees) + (fahrenheit ? "f" : "c"));
  }
  return tokens;
}

bool hasCallsignShape(std::string_view token) {
  std::string lowered(token);
  // The cast to unsigned char keeps tolower defined for bytes above 127.
  for (char& c : lowered) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return callsignParts(lowered).has_value();
}

namespace {

void countCharacters(const Alphabet& alphabet, std::string_view token, double times, std::vector<double>& counts) {
  const auto characters = alphabet.characters();
  while (!token.empty()) {
    const MorseCharacter* c = alphabet.characterAt(token);
    // Stops at the first unreadable character; counts already added from earlier characters stay.
    if (!c) return;
    // The index is the character's position in the alphabet, taken by pointer difference.
    counts[static_cast<std::size_t>(c - characters.data())] += times;
    token.remove_prefix(c->text.size());
  }
}

}  // namespace

std::vector<double> onAirCharacterCounts(const Alphabet& alphabet) {
  std::vector<double> counts(alphabet.characters().size(), 0);
  for (const std::string_view word : radioWords()) countCharacters(alphabet, word, kRadioWordSends, counts);
  for (const std::string& shape : onAirShapes(kShapeSends)) countCharacters(alphabet, shape, 1, counts);
  // Raises every count to at least kUnsentCharacter, so no character is left with a count of zero.
  for (double& count : counts) count = std::max(count, kUnsentCharacter);
  return counts;
}
