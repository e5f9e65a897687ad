// Fuzzes the reading of signals in every notation, gapless and with their
// gaps: whatever the bytes, what is read is dots and dashes only, reading
// stops at a named byte of no notation, at a position inside the text, and
// every boundary of a spaced copy allows a word gap; read taking runs as
// characters, a spaced copy allows at least one reading at every
// boundary; and text coded in the whole code (as word_codes --signal and
// the keyer read it) is dots and dashes, or refused unchanged.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "alphabet.hpp"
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

  const Alphabet& code = Alphabet::international();
  std::string literalMorse;
  GapEvidence literal;
  if (!readSpacedSignal(text, literalMorse, literal, &code)) {
    if (literalMorse != spacedMorse) std::abort();
    for (std::size_t b = 1; b < literal.symbols(); ++b)
      if (std::isinf(literal.cost(b, Gap::none)) && std::isinf(literal.cost(b, Gap::letter)) &&
          std::isinf(literal.cost(b, Gap::word)))
        std::abort();
  }
  std::string coded = "x";
  std::vector<std::uint32_t> starts;
  if (code.appendCode(text, coded, &starts)) {
    if (coded.find_first_not_of(".-", 1) != std::string::npos || coded.size() < 2) std::abort();
  } else if (coded != "x" || !starts.empty()) {
    std::abort();
  }
  return 0;
}
