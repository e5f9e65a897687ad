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

// When `other` holds a byte, warns on standard error that the signal file
// `name` holds it, naming it and its position.
void warnOfOtherByte(const std::optional<OtherByte>& other, const char* name, std::string_view program);

class OutputFile;

// `text` with every byte a terminal could take for a control (below 0x20,
// 0x7f and above) shown as \xHH, and a backslash as \\.
std::string escapedForTerminal(std::string_view text);

// Writes `morse` and a line end to `console`, flushes it, then writes
// "Trying..\n". On a terminal the signal is shown escapedForTerminal, so a
// crafted signal cannot drive it; elsewhere it is written byte for byte.
void announceSignal(OutputFile& console, std::string_view morse);

// True when the bytes of `morse` from `pos` on equal `code` byte for byte.
// A code that would run past the end never matches; an empty code always does.
bool codeMatchesAt(std::string_view morse, std::string_view code, std::size_t pos);
