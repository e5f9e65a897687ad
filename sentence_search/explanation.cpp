/*
 * Builds a readable view of a scored sentence laid over the signal: each token with the stretch of
 * symbols it covers, and every assumed slip bracketed where it lies. explanation walks the
 * sentence's placements in order, and each word's stretch runs from the previous word's end (the
 * search's start for the first word) to its own end. markedStretch then renders that one stretch
 * from the word's slips.
 */
#include "explanation.hpp"

#include <initializer_list>

namespace {

// The stretch [begin, end) of `morse` with `slips` marked: at each
// position, a gap written before the symbol, then symbols dropped before
// it, then the symbol itself.
std::string markedStretch(std::string_view morse, std::size_t begin, std::size_t end,
                          const std::vector<Slip>& slips) {
  std::string text;
  const auto mark = [&text](std::initializer_list<std::string_view> pieces) {
    text += '[';
    for (std::string_view piece : pieces) text += piece;
    text += ']';
  };
  // The loop runs to `end` inclusive so that gaps and dropped symbols at the stretch's end
  // position are still marked; it breaks at `end` before reading a symbol.
  for (std::size_t at = begin; at <= end; ++at) {
    for (const Slip& slip : slips)
      if (slip.at == at && slip.kind == SlipKind::gap) mark({"gap"});
    for (const Slip& slip : slips)
      if (slip.at == at && slip.kind == SlipKind::dropped) mark({"-", {&slip.symbol, 1}});
    if (at == end) break;
    const Slip* here = nullptr;
    for (const Slip& slip : slips)
      if (slip.at == at && (slip.kind == SlipKind::flipped || slip.kind == SlipKind::added)) here = &slip;
    const std::string_view symbol = morse.substr(at, 1);
    if (here == nullptr)
      text += symbol;
    else if (here->kind == SlipKind::flipped)
      mark({symbol, ">", {&here->symbol, 1}});
    else
      mark({"+", symbol});
  }
  return text;
}

}  // namespace

std::string explanation(const ScoredSentence& sentence, std::string_view morse, std::size_t start,
                        const Vocabulary& vocabulary) {
  std::string text;
  std::size_t begin = start;
  // Stops at the shorter of words and placement, so a sentence with no placement prints nothing.
  for (std::size_t i = 0; i < sentence.words.size() && i < sentence.placement.size(); ++i) {
    const PlacedWord& placed = sentence.placement[i];
    text += "  ";
    text.append(sentence.token(i, vocabulary));
    if (sentence.words[i] == WordHistory::kSpelled) text += '~';
    text += '=';
    text += markedStretch(morse, begin, placed.end, placed.slips);
    begin = placed.end;
  }
  return text;
}
