/*
 * Reports stray bytes in signal files by name, as a warning or as an error. It writes a signal to
 * the console so that a terminal shows its bytes rather than acting on them.
 */
#include "signal_console.hpp"

#include "files.hpp"
#include "interruption.hpp"
#include "messages.hpp"

void warnOfOtherByte(const std::optional<OtherByte>& other, const char* name, std::string_view program) {
  if (other)
    warn(program, std::string("\"") + name + "\" holds " + describe(*other) + ", neither a dot nor a dash");
}

bool readSpacedSignsFile(std::FILE* in, const char* name, std::string_view program, std::string& morse,
                         GapEvidence& evidence) {
  std::string text;
  // A failed read is only warned of; the text is parsed either way.
  warnIfReadFailed(readWhole(in, text), name, program);
  const std::optional<OtherByte> other = readSpacedSignal(text, morse, evidence);
  if (!other) return true;
  reportError(program, ofNoNotation(std::string("\"") + name + "\"", *other));
  return false;
}

std::string escapedForTerminal(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string shown;
  shown.reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte == '\\') {
      shown += "\\\\";
    } else if (byte < 0x20 || byte >= 0x7f) {
      shown += "\\x";
      shown += kHex[byte >> 4];
      shown += kHex[byte & 15];
    } else {
      shown += c;
    }
  }
  return shown;
}

void announceSignal(OutputFile& console, std::string_view morse) {
  HoldInterruptions wholeLine;
  if (console.isTerminal())
    console.write(escapedForTerminal(morse));
  else
    console.write(morse);
  console.put('\n');
  // The flush follows the signal line; "Trying.." is left unflushed.
  console.flush();
  console.write("Trying..\n");
}
