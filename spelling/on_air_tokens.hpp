#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "alphabet.hpp"

// The on-air abbreviations and Q-codes radio amateurs send as words ("cq",
// "de", "rst", "qth", "73"), as the shipped list radio_words.txt holds them.
std::vector<std::string_view> radioWords();

// Tokens of the shapes common on the air, each once, always the same
// ones: callsigns (a prefix, a digit, a suffix, now and then a portable
// mark such as "/p"), signal reports ("599", "5nn"), serial numbers, and
// numbers of one to four digits. `count` of them.
std::vector<std::string> onAirShapes(std::size_t count);

// Temperatures as a weather report sends them, a number of degrees and
// its scale ("22c", "-3c", "75f"), each once, always the same ones:
// `count` of them. Below zero the number starts with "-", as the other
// tokens the spelling model learns from hardly ever do.
std::vector<std::string> onAirTemperatures(std::size_t count);

// True when `token` (either case) has a callsign's shape (callsignParts'):
// "k1abc", "2e0xyz", "kh6o/qrp"; a report ("5nn"), a number or a word has not.
bool hasCallsignShape(std::string_view token);

// How often each character of `alphabet` (by its index) is sent in the
// on-air tokens: the radio words, each kRadioWordSends times, and
// kShapeSends token shapes once each; a character neither holds counts
// kUnsentCharacter (punctuation, now and then sent). Not tuned.
std::vector<double> onAirCharacterCounts(const Alphabet& alphabet);
inline constexpr double kRadioWordSends = 10, kUnsentCharacter = 1;
inline constexpr std::size_t kShapeSends = 2000;
