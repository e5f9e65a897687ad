#include "spelling_count.hpp"

#include <array>

#include "morse_alphabet.hpp"
#include "signal.hpp"

// ways(p), the number of spellings of morse[p..], is 1 at the end and
// otherwise the sum of ways(p + code length) over the letters whose code
// matches at p. No letter code is longer than four symbols, so the values
// are filled from the back in a ring of five.
ExactCount countSpellings(std::string_view morse, const ProgressReport& progress) {
  constexpr std::size_t kRing = 5;
  std::array<ExactCount, kRing> ways;
  ways[morse.size() % kRing] = 1;
  for (std::size_t pos = morse.size(); pos-- > 0;) {
    if (progress) progress(morse.size() - pos, morse.size());
    ExactCount& here = ways[pos % kRing];
    here = 0;
    for (const MorseLetter& letter : morseAlphabet)
      if (codeMatchesAt(morse, letter.code, pos)) here += ways[(pos + letter.code.size()) % kRing];
  }
  return ways[0];
}
