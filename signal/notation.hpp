#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// Where a byte sits in a text: its line, and its column counted in
// characters (UTF-8), both from 1.
struct TextPosition {
  std::size_t line = 1;
  std::size_t column = 1;
};

// A byte of a signal text that is neither a dot, a dash nor a separator.
struct OtherByte {
  unsigned char byte;
  TextPosition at;
};

// "byte 'x' at line 1, column 3"; a byte that is not printable ASCII is
// shown as \xHH.
std::string describe(const OtherByte& other);

// "<source> holds byte 'x' at line 1, column 3, neither a dot nor a dash in
// any notation": why a signal cannot be read.
std::string ofNoNotation(std::string_view source, const OtherByte& other);

// Follows a text byte by byte, keeping the position of the byte just read.
class PositionTracker {
 public:
  // The position of `byte`, which comes next in the text.
  TextPosition next(unsigned char byte);

 private:
  TextPosition at_{1, 0};
  bool afterLineEnd_ = false;
  unsigned char previous_ = '\n';
};

// Reads a signal written in any common notation into `morse`: tokens joined
// as the signs file's are, "·" "•" "∙" (UTF-8) read as a dot, "−" "–" "—"
// and "_" as a dash, and a byte-order mark at the start skipped. Returns the
// first byte that is none of these, where reading stopped, or nothing.
std::optional<OtherByte> readNotatedSignal(std::string_view text, std::string& morse);
