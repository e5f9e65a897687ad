/*
 * Turns signal text written in common notations into plain dots and dashes, stopping at the first
 * byte it cannot read. PositionTracker counts lines and UTF-8 characters. readNotatedSignal feeds
 * it every byte it consumes, including the later bytes of a multibyte dot or dash and a skipped
 * byte-order mark, so the position it reports for a stray byte stays right. describe and
 * ofNoNotation turn that byte into message text.
 */
#include "notation.hpp"

#include <array>

#include "signal.hpp"

namespace {

struct Spelling {
  std::string_view bytes;
  char symbol;
};

// What text editors and web pages write for a dot or a dash.
constexpr std::array<Spelling, 6> kOtherSpellings{{
    {"\xc2\xb7", '.'},      // · middle dot
    {"\xe2\x80\xa2", '.'},  // • bullet
    {"\xe2\x88\x99", '.'},  // ∙ bullet operator
    {"\xe2\x88\x92", '-'},  // − minus sign
    {"\xe2\x80\x93", '-'},  // – en dash
    {"\xe2\x80\x94", '-'},  // — em dash
}};

constexpr std::string_view kByteOrderMark = "\xef\xbb\xbf";

// UTF-8 continuation bytes have the form 10xxxxxx.
bool isUtf8Continuation(unsigned char byte) { return (byte & 0xc0) == 0x80; }

}  // namespace

std::string describe(const OtherByte& other) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string shown = "byte ";
  // Printable ASCII other than the quote is shown in quotes; the quote and every other byte are
  // shown in hex, so 0xe2 shows as \xe2.
  if (other.byte >= 0x21 && other.byte < 0x7f && other.byte != '\'') {
    shown += '\'';
    shown += static_cast<char>(other.byte);
    shown += '\'';
  } else {
    shown += "\\x";
    shown += kHex[other.byte >> 4];
    shown += kHex[other.byte & 15];
  }
  return shown + " at line " + std::to_string(other.at.line) + ", column " + std::to_string(other.at.column);
}

std::string ofNoNotation(std::string_view source, const OtherByte& other) {
  return std::string(source) + " holds " + describe(other) + ", neither a dot nor a dash in any notation";
}

TextPosition PositionTracker::next(unsigned char byte) {
  // at_ starts at column 0, so the first byte gets column 1. The line moves on only at the byte
  // after a line feed, so the line feed itself keeps its own line.
  if (afterLineEnd_) {
    ++at_.line;
    at_.column = 0;
    afterLineEnd_ = false;
  }
  // A continuation byte belongs to the character before it, unless there is
  // none to belong to (a stray one counts as a character of its own).
  if (!isUtf8Continuation(byte) || previous_ < 0x80) ++at_.column;
  afterLineEnd_ = byte == '\n';
  previous_ = byte;
  return at_;
}

std::optional<OtherByte> readNotatedSignal(std::string_view text, std::string& morse) {
  PositionTracker position;
  std::size_t at = 0;
  if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
    // The mark counts as one character, so the first byte after it is at column 2.
    for (char byte : kByteOrderMark) position.next(static_cast<unsigned char>(byte));
    at = kByteOrderMark.size();
  }
  while (at < text.size()) {
    const auto byte = static_cast<unsigned char>(text[at]);
    const TextPosition here = position.next(byte);
    if (byte == '.' || byte == '-' || byte == '_') {
      morse.push_back(byte == '_' ? '-' : static_cast<char>(byte));
      ++at;
      continue;
    }
    if (isSeparator(byte)) {
      ++at;
      continue;
    }
    const Spelling* spelled = nullptr;
    for (const Spelling& spelling : kOtherSpellings)
      if (text.substr(at, spelling.bytes.size()) == spelling.bytes) spelled = &spelling;
    if (spelled == nullptr) return OtherByte{byte, here};
    morse.push_back(spelled->symbol);
    // Byte 0 was already fed at the top of the loop, so only the rest are fed here.
    for (std::size_t i = 1; i < spelled->bytes.size(); ++i) position.next(static_cast<unsigned char>(text[at + i]));
    at += spelled->bytes.size();
  }
  return std::nullopt;
}
