#include "gap_evidence.hpp"

#include <algorithm>
#include <cmath>

#include "certainty.hpp"
#include "signal.hpp"

namespace {

constexpr float kNo = GapEvidence::kImpossible;
constexpr GapEvidence::Costs kUnknown{0, 0, 0};
constexpr GapEvidence::Costs kSomeGap{kNo, 0, 0};
constexpr GapEvidence::Costs kWordGap{kNo, kNo, 0};
constexpr GapEvidence::Costs kLetterGap{kNo, 0, kNo};
constexpr GapEvidence::Costs kInsideLetter{0, kNo, kNo};

// The position in `text` of a byte found at `within` in the token (a run
// without line ends) that starts at byte `tokenStart`.
TextPosition positionInText(std::string_view text, std::size_t tokenStart, TextPosition within) {
  PositionTracker position;
  TextPosition start;
  for (std::size_t i = 0; i <= tokenStart; ++i) start = position.next(static_cast<unsigned char>(text[i]));
  return {start.line, start.column + within.column - 1};
}

}  // namespace

GapEvidence::GapEvidence(std::vector<Costs> costs) {
  costs_.reserve(costs.size());
  addSymbol({});
  for (const Costs& boundary : costs) addSymbol(boundary);
}

void GapEvidence::addSymbol(const Costs& before) {
  if (symbols_ == 0) {
    symbols_ = 1;
    noneCostBefore_.assign(2, 0.0);
    noneImpossibleBefore_.assign(2, 0);
    onlyWordGapBefore_.assign(2, 0);
    return;
  }
  const std::size_t b = symbols_++;
  costs_.push_back(before);
  known_ += before != kUnknown;
  const bool impossible = std::isinf(before[0]);
  noneCostBefore_.push_back(noneCostBefore_[b] + (impossible ? 0.0 : before[0]));
  noneImpossibleBefore_.push_back(noneImpossibleBefore_[b] + impossible);
  onlyWordGapBefore_.push_back(onlyWordGapBefore_[b] + (impossible && std::isinf(before[1])));
}

// The boundaries inside the word are (begin, end). All of them are taken as
// "no gap" through the prefix sums; then each boundary where a letter of
// the word starts trades its no-gap cost for its letter-gap cost.
float GapEvidence::wordCost(std::size_t begin, std::size_t end, std::span<const std::uint32_t> letterStarts) const {
  if (unknown()) return 0.0f;
  return (end < symbols_ ? cost(end, Gap::word) : 0.0f) + insideCost(begin, end, letterStarts);
}

float GapEvidence::unspelledWordCost(std::size_t begin, std::size_t end) const {
  if (unknown()) return 0.0f;
  if (!noWordGapNeededInside(begin, end)) return kImpossible;
  return end < symbols_ ? cost(end, Gap::word) : 0.0f;
}

bool GapEvidence::gapInDoubt(std::size_t boundary) const {
  return sureGapOf(costs_[boundary - 1]) == SureGap::unsure;
}

bool GapEvidence::allowsGapAt(std::size_t boundary) const {
  return unknown() || boundary == 0 || boundary >= symbols_ || !std::isinf(cost(boundary, Gap::letter)) ||
         !std::isinf(cost(boundary, Gap::word));
}

bool GapEvidence::noWordGapNeededInside(std::size_t begin, std::size_t end) const {
  return unknown() || end <= begin + 1 || onlyWordGapBefore_[end] == onlyWordGapBefore_[begin + 1];
}

float GapEvidence::insideCost(std::size_t begin, std::size_t end, std::span<const std::uint32_t> letterStarts) const {
  if (unknown()) return 0.0f;
  double total = 0.0;
  if (end > begin + 1) {
    total += noneCostBefore_[end] - noneCostBefore_[begin + 1];
    std::uint32_t impossible = noneImpossibleBefore_[end] - noneImpossibleBefore_[begin + 1];
    for (std::uint32_t offset : letterStarts) {
      const std::size_t boundary = begin + offset;
      const float none = cost(boundary, Gap::none);
      if (std::isinf(none))
        --impossible;
      else
        total -= none;
      total += cost(boundary, Gap::letter);
    }
    if (impossible != 0) return kImpossible;
  }
  return static_cast<float>(total);
}

// The word's code and the signal are read side by side, slip by slip. A
// boundary of the signal is charged when the symbol after it is read: with
// the largest gap the code had since the symbol before (more than one code
// boundary when symbols were dropped between), or, beside an added symbol,
// with the cheaper of no gap and a letter gap.
float GapEvidence::slippedWordCost(std::size_t begin, std::size_t end, std::size_t codeLength,
                                   std::span<const std::uint32_t> letterStarts, std::span<const Slip> symbolSlips,
                                   float gapSlipCost, std::size_t gapSlipsAllowed, std::vector<Slip>& gapSlips) const {
  if (unknown()) return 0.0f;
  const std::size_t slipsBefore = gapSlips.size();
  double total = 0.0;
  bool tooMany = false;
  const auto charge = [&](std::size_t boundary, float cost, std::uint32_t codeAt) {
    if (!std::isinf(cost)) {
      total += cost;
    } else if (gapSlips.size() - slipsBefore < gapSlipsAllowed) {
      total += gapSlipCost;
      gapSlips.push_back({static_cast<std::uint32_t>(boundary), codeAt, SlipKind::gap, ' '});
    } else {
      tooMany = true;
    }
  };
  std::size_t at = begin;
  std::uint32_t codeAt = 0;
  std::size_t nextSlip = 0;
  std::size_t nextLetter = 0;
  Gap pending = Gap::none;
  bool afterAdded = false;
  while ((at < end || codeAt < codeLength) && !tooMany) {
    SlipKind step = SlipKind::gap;  // a symbol read alike in both
    bool matched = true;
    if (nextSlip < symbolSlips.size() && symbolSlips[nextSlip].at == at && symbolSlips[nextSlip].codeAt == codeAt) {
      step = symbolSlips[nextSlip++].kind;
      matched = false;
    } else if (at >= end || codeAt >= codeLength) {
      tooMany = true;  // slips that do not fit the word: never placed this way
      break;
    }
    if (matched || step == SlipKind::flipped || step == SlipKind::dropped) {
      while (nextLetter < letterStarts.size() && letterStarts[nextLetter] < codeAt) ++nextLetter;
      if (codeAt > 0 && nextLetter < letterStarts.size() && letterStarts[nextLetter] == codeAt) pending = Gap::letter;
      ++codeAt;
    }
    if (matched || step == SlipKind::flipped || step == SlipKind::added) {
      const bool beside = afterAdded || step == SlipKind::added;
      if (at > begin) {
        if (beside)
          charge(at, std::min(cost(at, Gap::none), cost(at, Gap::letter)), codeAt);
        else
          charge(at, cost(at, pending), codeAt);
      }
      pending = Gap::none;
      afterAdded = step == SlipKind::added;
      ++at;
    }
  }
  if (tooMany) {
    gapSlips.resize(slipsBefore);
    return kImpossible;
  }
  if (end < symbols_) {
    const float atEnd = cost(end, Gap::word);
    if (std::isinf(atEnd)) {
      gapSlips.resize(slipsBefore);
      return kImpossible;
    }
    total += atEnd;
  }
  return static_cast<float>(total);
}

// A separator run between two symbols is read by what it holds: a slash or
// a bar, or three blanks, make a word gap; one or two blanks a gap of either
// kind; a line end with neither, nothing.
std::optional<OtherByte> readSpacedSignal(std::string_view text, std::string& morse, GapEvidence& evidence,
                                          const Alphabet* characters) {
  std::vector<GapEvidence::Costs> costs;
  bool wordGapWritten = false;
  std::vector<SymbolRun> runs;  // the runs of symbols written together
  std::size_t blanks = 0;
  bool wordMark = false;
  bool lineEnd = false;
  std::size_t at = 0;
  const auto gapSoFar = [&] {
    if (wordMark || blanks >= 3) return kWordGap;
    if (lineEnd) return kUnknown;
    return blanks > 0 ? kSomeGap : kUnknown;
  };
  std::string symbols;
  while (at < text.size()) {
    const char byte = text[at];
    if (byte == '/' || byte == '|') {
      wordMark = true;
      ++at;
      continue;
    }
    if (isSeparator(static_cast<unsigned char>(byte))) {
      if (byte == '\n' || byte == '\r') lineEnd = true;
      blanks += byte == ' ' || byte == '\t';
      ++at;
      continue;
    }
    // One symbol in any notation: read the text from here up to the next
    // separator or mark, and take what it gives.
    std::size_t stop = at;
    while (stop < text.size() && !isSeparator(static_cast<unsigned char>(text[stop])) && text[stop] != '/' &&
           text[stop] != '|')
      ++stop;
    symbols.clear();
    const std::optional<OtherByte> other = readNotatedSignal(text.substr(at, stop - at), symbols);
    if (other) return OtherByte{other->byte, positionInText(text, at, other->at)};
    runs.push_back({morse.size(), morse.size() + symbols.size()});
    for (std::size_t i = 0; i < symbols.size(); ++i) {
      if (!morse.empty()) costs.push_back(i > 0 ? kUnknown : gapSoFar());
      wordGapWritten = wordGapWritten || (i == 0 && !morse.empty() && gapSoFar() == kWordGap);
      morse.push_back(symbols[i]);
    }
    blanks = 0;
    wordMark = lineEnd = false;
    at = stop;
  }
  if (characters != nullptr && wordGapWritten)
    for (GapEvidence::Costs& gap : costs)
      if (gap == kSomeGap) gap = kLetterGap;
  // Runs are characters only in a copy whose runs nearly all are: in one
  // that writes only word gaps, a run is a word, and "it" run together is
  // the code of u.
  if (characters != nullptr)
    if (const auto held = characterRuns(morse, runs, *characters))
      for (const SymbolRun& run : *held)
        for (std::size_t b = run.begin + 1; b < run.end; ++b) costs[b - 1] = kInsideLetter;
  evidence = GapEvidence(std::move(costs));
  return std::nullopt;
}
