#pragma once

#include <array>
#include <string>
#include <string_view>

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

// True for a word a decoder can spell: one or more of the lowercase letters a..z.
bool isPlainWord(std::string_view word);
