#include "decoding_count.hpp"

#include <algorithm>
#include <vector>

#include "code_index.hpp"

// ways(p), the number of decodings of morse[p..], is 1 at the end and
// otherwise the sum, over the entries whose code matches at p, of
// ways(p + code length). Filled from the back, only the last `longest + 1`
// values are ever read, so they live in a ring.
std::optional<ExactCount> countDecodings(std::string_view morse, const Dictionary& words) {
  if (morse.empty()) return ExactCount(1);
  std::size_t longest = 0;
  bool emptyCode = false;
  for (std::size_t i = 0; i < words.size(); ++i) {
    longest = std::max(longest, words.code(i).size());
    emptyCode = emptyCode || words.code(i).empty();
  }
  longest = std::min(longest, morse.size());

  const CodeIndex index(words);
  std::vector<ExactCount> ways(longest + 1);
  const auto at = [&](std::size_t pos) -> ExactCount& { return ways[pos % ways.size()]; };
  at(morse.size()) = 1;
  std::vector<CodeIndex::Group> groups;
  for (std::size_t pos = morse.size(); pos-- > 0;) {
    ExactCount& here = at(pos);
    here = 0;
    groups.clear();
    index.matchesAt(morse, pos, groups);
    for (const CodeIndex::Group& group : groups) {
      const std::size_t length = words.code(*group.begin).size();
      if (length != 0)
        mpz_addmul_ui(here.get_mpz_t(), at(pos + length).get_mpz_t(),
                      static_cast<unsigned long>(group.end - group.begin));
    }
  }
  if (emptyCode && at(0) != 0) return std::nullopt;
  return at(0);
}
