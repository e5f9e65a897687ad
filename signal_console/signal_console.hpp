#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "gap_evidence.hpp"
#include "notation.hpp"

class OutputFile;

// How a program reads signs.txt: its symbols run together, or with the gaps
// the copy shows (--gaps).
enum class SignsReading { runTogether, withGaps };

// When `other` holds a byte, warns on standard error that the signal file
// `name` holds it, naming it and its position.
void warnOfOtherByte(const std::optional<OtherByte>& other, const char* name, std::string_view program);

// Reads the signs file `in` (named `name`; null reads as empty) as a copy
// with its gaps, warning of a failed read. False, with the error written,
// when it holds a byte of no notation.
bool readSpacedSignsFile(std::FILE* in, const char* name, std::string_view program, std::string& morse,
                         GapEvidence& evidence);

// `text` with every byte a terminal could take for a control (below 0x20,
// 0x7f and above) shown as \xHH, and a backslash as \\.
std::string escapedForTerminal(std::string_view text);

// Writes `morse` and a line end to `console`, flushes it, then writes
// "Trying..\n". On a terminal the signal is shown escapedForTerminal, so a
// crafted signal cannot drive it; elsewhere it is written byte for byte.
void announceSignal(OutputFile& console, std::string_view morse);
