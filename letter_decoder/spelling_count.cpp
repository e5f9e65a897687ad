#include "spelling_count.hpp"

#include <array>

#include "code_trie.hpp"
#include "alphabet.hpp"
#include "signal.hpp"

// ways(p), the number of spellings of morse[p..], is 1 at the end and
// otherwise the sum of ways(p + code length) over the letters whose code
// matches at p. No letter code is longer than four symbols, so the values
// are filled from the back in a ring of five.
ExactCount countSpellings(std::string_view morse, const ProgressReport& progress, const GapEvidence* gaps) {
  constexpr std::size_t kRing = 5;
  // Every node of the letters' trie is a letter's code: no code is a proper
  // prefix of another's without being a letter itself.
  CodeTrie letterCodes;
  for (const MorseCharacter& letter : Alphabet::letters().characters()) letterCodes.insert(letter.code);
  std::array<ExactCount, kRing> ways;
  ways[morse.size() % kRing] = 1;
  for (std::size_t pos = morse.size(); pos-- > 0;) {
    if (progress) progress(morse.size() - pos, morse.size());
    ExactCount& here = ways[pos % kRing];
    here = 0;
    letterCodes.forEachPrefix(morse, pos, [&](std::size_t length, CodeTrie::Node) {
      const std::size_t end = pos + length;
      if (gaps == nullptr || (gaps->insideCost(pos, end, {}) != GapEvidence::kImpossible && gaps->allowsGapAt(end)))
        here += ways[end % kRing];
    });
  }
  return ways[0];
}
