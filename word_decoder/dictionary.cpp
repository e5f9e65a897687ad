/*
 * Builds the dictionary by pairing tokens of the word and code lists, keeping only lowercase words
 * and counting the rest. Each kept word and code is appended to one shared text, with its end
 * offset recorded as 32 bits.
 */
#include "dictionary.hpp"

#include <algorithm>
#include <limits>
#include <stdexcept>

#include "files.hpp"
#include "token_reader.hpp"

namespace {

void append(std::string& text, std::vector<std::uint32_t>& at, std::string_view piece) {
  // Written as a subtraction so the check itself cannot overflow; 10 more bytes onto 4294967290
  // throws.
  if (piece.size() > std::numeric_limits<std::uint32_t>::max() - text.size())
    throw std::length_error("the dictionary is larger than 4 GiB");
  text.append(piece);
  // The end offset is also the next entry's start, after the leading 0.
  at.push_back(static_cast<std::uint32_t>(text.size()));
}

}  // namespace

bool selected(std::string_view word) {
  return std::all_of(word.begin(), word.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

Dictionary prep(std::FILE* fwords, std::FILE* fmwords, ListReadErrors* readErrors) {
  Dictionary dictionary;
  // Room for the largest possible result. Memory never written is never
  // resident, so this costs address space only and saves regrowing.
  const std::size_t wordBytes = regularFileSize(fwords);
  dictionary.words_.reserve(wordBytes);
  dictionary.codes_.reserve(regularFileSize(fmwords));
  dictionary.wordAt_.reserve(wordBytes / 2 + 2);
  dictionary.codeAt_.reserve(wordBytes / 2 + 2);

  TokenReader words(fwords);
  TokenReader codes(fmwords);
  std::string code;
  std::string_view word;
  std::string_view next;
  while (words.next(word)) {
    // The code is read before the word is judged, so a left-out word still uses up its code and
    // the lists stay paired.
    if (codes.next(next)) code.assign(next);
    if (!selected(word)) {
      ++dictionary.leftOut_;
      continue;
    }
    append(dictionary.words_, dictionary.wordAt_, word);
    append(dictionary.codes_, dictionary.codeAt_, code);
  }
  if (readErrors != nullptr) *readErrors = {words.readError(), codes.readError()};
  return dictionary;
}
