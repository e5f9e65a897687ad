// The checks of the library's trie binary format. The file is the header
// "Trie Language Model", the order (one byte) and a 32-bit count per order,
// then, for an order above 1, a 4-byte filler and the quantisation tables
// (65,536 floats for probabilities and as many for back-offs per middle
// order, 65,536 for the highest); then count[0] + 1 unigrams {prob, back-off,
// next}; then the bit-packed n-gram arrays; then the words, NUL-terminated,
// after their total length. The library reads each part with the sizes the
// counts imply and never checks what it got, so the sizes must add up to the
// file's exactly.
//
// Scoring walks the bit-packed arrays from the unigrams down: an entry's
// `next` field and its successor's bound the range of its children at the
// next order, and a child's word id is searched for in that range (an
// interpolation search that stays inside the range whatever the ids are).
// Every walk stays in bounds when, over the entries reachable from the
// unigrams, the `next` fields never decrease and end within the next order,
// and every word id names a unigram. Entries no walk reaches are not
// checked: the library leaves a few of them zeroed in its own files.

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "model_check.hpp"

namespace {

constexpr std::uint64_t kTableEntries = 1u << 16;
constexpr unsigned kMiddleWeightBits = 32;  // quantised probability and back-off
constexpr unsigned kLongestWeightBits = 16;
constexpr std::uint32_t kMostEntries = (1u << 25) - 1;

unsigned bitsFor(std::uint32_t largest) {
  unsigned bits = 0;
  for (; largest != 0; largest >>= 1) ++bits;
  return bits;
}

std::uint32_t readLe32(std::string_view bytes, std::uint64_t at) {
  std::uint32_t value;
  std::memcpy(&value, bytes.data() + at, sizeof value);
  if constexpr (std::endian::native == std::endian::big) value = __builtin_bswap32(value);
  return value;
}

float readFloat(std::string_view bytes, std::uint64_t at) {
  const std::uint32_t raw = readLe32(bytes, at);
  float value;
  std::memcpy(&value, &raw, sizeof value);
  return value;
}

// NaN or +inf would make scores incomparable.
bool usableWeight(float value) { return !std::isnan(value) && value != INFINITY; }

// One order's bit-packed entries: a word id, the weights and, below the
// highest order, the `next` field; one more entry holds the final `next`.
struct PackedLevel {
  std::uint64_t offset;   // in the file
  std::uint64_t entries;  // without the final one
  unsigned wordBits;
  unsigned weightBits;
  unsigned nextBits;  // 0 at the highest order
  std::uint64_t entryBits() const { return wordBits + weightBits + nextBits; }
  // As the library lays it out: whole bytes plus 8 spare for its 64-bit reads.
  std::uint64_t size() const { return ((1 + entries) * entryBits() + 7) / 8 + 8; }
};

// The `length`-bit field at bit `bit` of the level, as the library reads it.
std::uint32_t field(std::string_view bytes, const PackedLevel& level, std::uint64_t bit, unsigned length) {
  const std::uint32_t word = readLe32(bytes, level.offset + bit / 8);
  const std::uint32_t mask = length >= 32 ? UINT32_MAX : (1u << length) - 1;
  return (word >> (bit % 8)) & mask;
}

std::uint32_t wordAt(std::string_view bytes, const PackedLevel& level, std::uint64_t entry) {
  return field(bytes, level, entry * level.entryBits(), level.wordBits);
}

std::uint32_t nextAt(std::string_view bytes, const PackedLevel& level, std::uint64_t entry) {
  return field(bytes, level, entry * level.entryBits() + level.wordBits + level.weightBits, level.nextBits);
}

// Checks the children of the parents [first, last], whose `next` fields
// `nextOf` reads: the ranges [next(i), next(i + 1)) must lie in order within
// `children`, and every child must name a unigram. The first field is
// bounded too: where the parents are one entry, it is all the next order's
// check has to go by. Gives the children
// reached, [next(first), next(last)], to check at the next order. The
// fields are read where they lie: the default model's 2-gram fields alone
// would take 5.6 MB copied out.
template <typename NextOf>
std::string rangesProblem(std::string_view bytes, NextOf nextOf, std::uint64_t first, std::uint64_t last,
                          const PackedLevel& children, std::uint32_t vocabulary, int order, std::uint64_t& childFirst,
                          std::uint64_t& childLast) {
  const std::string linksProblem = "the " + std::to_string(order) + "-gram links are out of order or out of range";
  std::uint32_t previous = nextOf(first);
  if (previous > children.entries) return linksProblem;
  childFirst = previous;
  for (std::uint64_t parent = first + 1; parent <= last; ++parent) {
    const std::uint32_t next = nextOf(parent);
    if (previous > next || next > children.entries) return linksProblem;
    previous = next;
  }
  childLast = previous;
  for (std::uint64_t child = childFirst; child < childLast; ++child)
    if (wordAt(bytes, children, child) >= vocabulary)
      return "a " + std::to_string(order) + "-gram names a word the model lacks";
  return "";
}

}  // namespace

std::string trieBinaryProblem(std::string_view bytes) {
  const std::uint64_t size = bytes.size();
  std::uint64_t at = kTrieBinaryHeader.size();
  if (size < at + 1) return "cut short in its header";
  const int order = static_cast<unsigned char>(bytes[at++]);
  if (order < 1 || order > kMostModelOrder) return "an order of " + std::to_string(order) + " in its header";
  if (size < at + 4u * static_cast<unsigned>(order)) return "cut short in its header";
  std::vector<std::uint32_t> counts;
  for (int n = 0; n < order; ++n, at += 4) counts.push_back(readLe32(bytes, at));
  for (std::uint32_t count : counts)
    if (count == 0 || count > kMostEntries) return "an n-gram count in its header out of range";
  const std::uint32_t vocabulary = counts[0];

  std::vector<PackedLevel> levels;
  std::uint64_t expected = at;
  if (order > 1) expected += 4 + 4 * kTableEntries * (2 * static_cast<unsigned>(order - 2) + 1);
  const std::uint64_t unigrams = expected;
  expected += 12 * (std::uint64_t{vocabulary} + 1);
  for (int n = 2; n <= order; ++n) {
    const bool longest = n == order;
    PackedLevel level{expected, counts[n - 1], bitsFor(vocabulary), longest ? kLongestWeightBits : kMiddleWeightBits,
                      longest ? 0 : bitsFor(counts[n])};
    expected += level.size();
    levels.push_back(level);
  }
  if (size < expected + 4) return "cut short: its header promises more n-grams than it holds";
  const std::uint32_t wordsLength = readLe32(bytes, expected);
  expected += 4 + std::uint64_t{wordsLength};
  if (size < expected) return "cut short in its word list";
  if (size > expected) return "longer than its header says";

  for (std::uint64_t t = at + 4; order > 1 && t < unigrams; t += 4)
    if (!usableWeight(readFloat(bytes, t))) return "a weight that is not a number";
  for (std::uint64_t u = 0; u <= vocabulary; ++u) {
    const std::uint64_t entry = unigrams + 12 * u;
    if (!usableWeight(readFloat(bytes, entry)) || !usableWeight(readFloat(bytes, entry + 4)))
      return "a weight that is not a number";
  }
  std::uint64_t first = 0;
  std::uint64_t last = vocabulary;
  for (std::size_t n = 0; n < levels.size(); ++n) {
    std::uint64_t childFirst = 0;
    std::uint64_t childLast = 0;
    const int childOrder = static_cast<int>(n) + 2;
    const std::string problem =
        n == 0 ? rangesProblem(
                     bytes, [&](std::uint64_t u) { return readLe32(bytes, unigrams + 12 * u + 8); }, first, last,
                     levels[n], vocabulary, childOrder, childFirst, childLast)
               : rangesProblem(
                     bytes, [&](std::uint64_t e) { return nextAt(bytes, levels[n - 1], e); }, first, last,
                     levels[n], vocabulary, childOrder, childFirst, childLast);
    if (!problem.empty()) return problem;
    first = childFirst;
    last = childLast;
  }

  const std::string_view words = bytes.substr(size - wordsLength);
  std::uint64_t terminators = 0;
  for (char c : words) terminators += c == '\0';
  if (terminators != vocabulary || words.empty() || words.back() != '\0')
    return "its word list does not hold one word per unigram";
  return "";
}
