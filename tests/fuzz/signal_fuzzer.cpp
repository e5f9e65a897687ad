// Fuzzes the reading of signals in every notation: whatever the bytes, what
// is read is dots and dashes only, and reading stops exactly at a named byte
// that is none of the notations, at a position inside the text.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "notation.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string morse;
  const auto other = readNotatedSignal(text, morse);
  if (morse.find_first_not_of(".-") != std::string::npos) std::abort();
  if (morse.size() > size) std::abort();
  if (other && (other->at.line == 0 || other->at.column == 0 || other->at.line > size + 1 || describe(*other).empty()))
    std::abort();
  return 0;
}
