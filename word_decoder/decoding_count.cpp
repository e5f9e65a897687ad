#include "decoding_count.hpp"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "code_trie.hpp"

namespace {

// Calls `visit(length, entries)` for every code of `codes` that matches
// `morse` at `pos`, shortest first, with how many entries have it; the empty
// code is left out.
template <typename Visit>
void forEachMatch(const CodeTrie& codes, std::string_view morse, std::size_t pos, Visit visit) {
  codes.forEachPrefix(morse, pos, [&](std::size_t length, CodeTrie::Node node) {
    if (codes.ends(node) != 0) visit(length, codes.ends(node));
  });
}

}  // namespace

// ways(p), the number of decodings of morse[p..], is 1 at the end and
// otherwise the sum, over the entries whose code matches at p, of
// ways(p + code length). Filled from the back, only the last `longest + 1`
// values are ever read, so they live in a ring.
ExactCount countDecodings(std::string_view morse, const Dictionary& words,
                                         const ProgressReport& progress) {
  if (morse.empty()) return ExactCount(1);
  std::size_t longest = 0;
  for (std::size_t i = 0; i < words.size(); ++i) longest = std::max(longest, words.code(i).size());
  longest = std::min(longest, morse.size());

  CodeTrie codes;
  for (std::size_t i = 0; i < words.size(); ++i) codes.insert(words.code(i));
  std::vector<ExactCount> ways(longest + 1);
  const auto at = [&](std::size_t pos) -> ExactCount& { return ways[pos % ways.size()]; };
  at(morse.size()) = 1;
  for (std::size_t pos = morse.size(); pos-- > 0;) {
    if (progress) progress(morse.size() - pos, morse.size());
    ExactCount& here = at(pos);
    here = 0;
    forEachMatch(codes, morse, pos, [&](std::size_t length, std::uint32_t entries) {
      mpz_addmul_ui(here.get_mpz_t(), at(pos + length).get_mpz_t(), entries);
    });
  }
  return at(0);
}
