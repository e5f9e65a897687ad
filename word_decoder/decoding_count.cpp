#include "decoding_count.hpp"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "code_trie.hpp"
#include "alphabet.hpp"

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

// The entries of each code, with what known gaps need of them: where their
// letters after the first start in the code, when the word spells its code
// (otherwise only that no word gap is inside).
class EntriesByCode {
 public:
  EntriesByCode(const Dictionary& words, const std::vector<CodeTrie::Node>& nodeOf, std::size_t nodes)
      : entries_(nodeOf, nodes), letterBegin_{0} {
    for (std::size_t entry = 0; entry < words.size(); ++entry) {
      spells_.push_back(letterStartsOf(words.word(entry), words.code(entry), letterStarts_));
      letterBegin_.push_back(letterStarts_.size());
    }
  }

  // How many entries of the code at `node` the gaps allow over [begin, end).
  std::uint32_t allowed(CodeTrie::Node node, std::size_t begin, std::size_t end, const GapEvidence& gaps) const {
    std::uint32_t count = 0;
    for (const std::uint32_t* at = entries_.begin(node); at != entries_.end(node); ++at) {
      const std::uint32_t entry = *at;
      const std::span<const std::uint32_t> letters(letterStarts_.data() + letterBegin_[entry],
                                                   letterBegin_[entry + 1] - letterBegin_[entry]);
      const float cost = spells_[entry] ? gaps.wordCost(begin, end, letters) : gaps.unspelledWordCost(begin, end);
      count += cost != GapEvidence::kImpossible;
    }
    return count;
  }

 private:
  ItemsByNode entries_;
  std::vector<bool> spells_;           // by entry: its word spells its code
  std::vector<std::uint32_t> letterStarts_;
  std::vector<std::size_t> letterBegin_;  // entry e's letter starts are [letterBegin_[e], letterBegin_[e + 1])
};

}  // namespace

// ways(p), the number of decodings of morse[p..], is 1 at the end and
// otherwise the sum, over the entries whose code matches at p, of
// ways(p + code length). Filled from the back, only the last `longest + 1`
// values are ever read, so they live in a ring.
ExactCount countDecodings(std::string_view morse, const Dictionary& words, const ProgressReport& progress,
                          const GapEvidence* gaps) {
  if (morse.empty()) return ExactCount(1);
  std::size_t longest = 0;
  for (std::size_t i = 0; i < words.size(); ++i) longest = std::max(longest, words.code(i).size());
  longest = std::min(longest, morse.size());

  CodeTrie codes;
  std::vector<CodeTrie::Node> nodeOf;
  for (std::size_t i = 0; i < words.size(); ++i) {
    const CodeTrie::Node node = codes.insert(words.code(i));
    if (gaps != nullptr && !gaps->unknown()) nodeOf.push_back(node);
  }
  std::optional<EntriesByCode> byCode;
  if (gaps != nullptr && !gaps->unknown()) byCode.emplace(words, nodeOf, codes.size());
  std::vector<ExactCount> ways(longest + 1);
  const auto at = [&](std::size_t pos) -> ExactCount& { return ways[pos % ways.size()]; };
  at(morse.size()) = 1;
  for (std::size_t pos = morse.size(); pos-- > 0;) {
    if (progress) progress(morse.size() - pos, morse.size());
    ExactCount& here = at(pos);
    here = 0;
    if (!byCode) {
      forEachMatch(codes, morse, pos, [&](std::size_t length, std::uint32_t entries) {
        mpz_addmul_ui(here.get_mpz_t(), at(pos + length).get_mpz_t(), entries);
      });
      continue;
    }
    codes.forEachPrefix(morse, pos, [&](std::size_t length, CodeTrie::Node node) {
      if (codes.ends(node) == 0) return;
      if (const std::uint32_t entries = byCode->allowed(node, pos, pos + length, *gaps); entries != 0)
        mpz_addmul_ui(here.get_mpz_t(), at(pos + length).get_mpz_t(), entries);
    });
  }
  return at(0);
}

std::size_t decodableReach(std::string_view morse, const Dictionary& words) {
  CodeTrie codes;
  for (std::size_t i = 0; i < words.size(); ++i) codes.insert(words.code(i));
  std::vector<bool> reached(morse.size() + 1, false);
  reached[0] = true;
  std::size_t furthest = 0;
  for (std::size_t pos = 0; pos < morse.size(); ++pos) {
    if (!reached[pos]) continue;
    furthest = pos;
    forEachMatch(codes, morse, pos, [&](std::size_t length, std::uint32_t) { reached[pos + length] = true; });
  }
  return reached[morse.size()] ? morse.size() : furthest;
}
