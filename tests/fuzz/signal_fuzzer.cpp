// Fuzzes the reading of signals in every notation, gapless and with their
// gaps: whatever the bytes, what is read is dots and dashes only, reading
// stops at a named byte of no notation, at a position inside the text, and
// every boundary of a spaced copy allows a word gap.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "gap_evidence.hpp"
#include "notation.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string morse;
  const auto other = readNotatedSignal(text, morse);
  if (morse.find_first_not_of(".-") != std::string::npos) std::abort();
  if (morse.size() > size) std::abort();
  if (other && (other->at.line == 0 || other->at.column == 0 || other->at.line > size + 1 || describe(*other).empty()))
    std::abort();

  // The same text as a copy with its gaps: one cost triple per boundary,
  // each kind either free or impossible, never all three impossible.
  std::string spacedMorse;
  GapEvidence evidence;
  const auto spacedOther = readSpacedSignal(text, spacedMorse, evidence);
  if (spacedMorse.find_first_not_of(".-") != std::string::npos) std::abort();
  if (!spacedOther && spacedMorse.size() > 1 && evidence.symbols() != spacedMorse.size()) std::abort();
  for (std::size_t b = 1; !spacedOther && b < evidence.symbols(); ++b)
    if (evidence.cost(b, Gap::word) != 0) std::abort();
  if (!spacedOther && spacedMorse.size() > 1) evidence.wordCost(0, spacedMorse.size(), {});
  return 0;
}
