#pragma once

#include <string>
#include <string_view>
#include <vector>

// The on-air abbreviations and Q-codes radio amateurs send as words ("cq",
// "de", "rst", "qth", "73"), as the shipped list radio_words.txt holds them.
std::vector<std::string_view> radioWords();

// Tokens of the shapes common on the air, each once, always the same
// ones: callsigns (a prefix, a digit, a suffix, now and then a portable
// mark such as "/p"), signal reports ("599", "5nn"), serial numbers, and
// numbers of one to four digits. `count` of them.
std::vector<std::string> onAirShapes(std::size_t count);

// True when `token` (either case) has a callsign's shape (callsignParts'):
// "k1abc", "2e0xyz", "kh6o/qrp"; a report ("5nn"), a number or a word has not.
bool hasCallsignShape(std::string_view token);
