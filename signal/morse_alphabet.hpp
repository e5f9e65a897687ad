#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct MorseLetter {
  char letter;
  std::string_view code;
};

// The 26 lowercase letters with their International Morse codes, in letter order.
extern const std::array<MorseLetter, 26> morseAlphabet;

// Appends the code of `word` to `code`: its letters' codes run together, letters
// taken case-insensitively. False, with `code` unchanged, when `word` holds
// anything but the letters a..z and A..Z.
bool appendWordCode(std::string_view word, std::string& code);

// When the letters of `word` (a..z) spell exactly `code`, appends to
// `starts` where its letters after the first start in the code and returns
// true; otherwise leaves `starts` as it was and returns false.
bool letterStartsOf(std::string_view word, std::string_view code, std::vector<std::uint32_t>& starts);

// True for a word a decoder can spell: one or more of the lowercase letters a..z.
bool isPlainWord(std::string_view word);
