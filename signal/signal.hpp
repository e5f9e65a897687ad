#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "notation.hpp"

// The bound both searches start from: a message must stay shorter than this.
// The letter search also uses it for "no bound yet" wherever it keeps a least value.
inline constexpr std::int32_t kInitialShortLen = 2147483647;

// True for the bytes that separate tokens in formatted extraction:
// blank, tab, line feed, carriage return, vertical tab and form feed.
inline bool isSeparator(unsigned char byte) {
  return byte == ' ' || (byte >= '\t' && byte <= '\r');
}

// Appends every whitespace-delimited token read from `in` to `morse`, with
// nothing between them, until end of input or a read error. A null `in`
// (a file that never opened) adds nothing. Returns the errno of a failed
// read, taken at the read, or 0. With `firstOther`, also finds the first
// byte that is neither a dot, a dash nor a separator (kept in `morse` all
// the same).
int readSignal(std::FILE* in, std::string& morse, std::optional<OtherByte>* firstOther = nullptr);

// True when the bytes of `morse` from `pos` on equal `code` byte for byte.
// A code that would run past the end never matches; an empty code always does.
bool codeMatchesAt(std::string_view morse, std::string_view code, std::size_t pos);
