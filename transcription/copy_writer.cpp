/*
 * Symbols pile up in a run until a sure gap or long enough silence closes it. The run is then
 * written as one character, or spelled when it is no character's code or a doubtful boundary lies
 * inside it. A word's blank is owed through wordEnded_ and put before the next written run, never
 * before the first. copyPieces drives one writer over a whole reading and records the symbol where
 * each written piece began.
 */
#include "copy_writer.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Only ASCII letters change; every other byte is kept.
std::string upper(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

}  // namespace

CopyWriter::CopyWriter(const Alphabet& alphabet, const Speller* speller) : alphabet_(alphabet), speller_(speller) {}

std::string CopyWriter::push(char symbol, const GapEvidence::Costs& gapBefore) {
  std::string text;
  const std::array<double, 3> odds = gapOdds(gapBefore);
  const SureGap sure = sureGapOf(gapBefore);
  if (isGap(sure)) {
    // Silence may have written the run already; the gap still tells
    // whether a word ended.
    if (!run_.empty()) text = writeRun();
    // A blank is owed when the gap's word odds beat its letter odds, and only after something was
    // written.
    if (anyWritten_ && odds[static_cast<int>(Gap::word)] > odds[static_cast<int>(Gap::letter)]) wordEnded_ = true;
  } else if (!run_.empty()) {
    // A boundary that is not a sure gap keeps the run going. Its costs are kept for spelling, and
    // any boundary whose sureGapOf is not SureGap::none marks the run doubtful, so it is spelled
    // rather than looked up.
    inside_.push_back(gapBefore);
    doubtful_ = doubtful_ || sure != SureGap::none;
  }
  run_.push_back(symbol);
  return text;
}

double wordEndsAfterDots(double senderMs, double dotMs) {
  // senderMs 420 at a 60 ms dot gives 7 dots, longer than 5, so 7; senderMs 240 gives 4, so 5;
  // dotMs 0 gives 5.
  return dotMs > 0 ? std::max(kWordEndsAfterDots, senderMs / dotMs) : kWordEndsAfterDots;
}

std::string CopyWriter::silence(double dots, double wordEnds) {
  std::string text;
  // At a 60 ms dot, 180 ms of quiet is 3 dots and closes the run; 120 ms is 2 dots and does not.
  if (dots >= kCharacterEndsAfterDots && !run_.empty()) text = writeRun();
  if (dots >= wordEnds) wordEnded_ = true;
  return text;
}

std::string CopyWriter::finish() { return run_.empty() ? std::string() : writeRun(); }

std::string CopyWriter::writeRun() {
  std::string text = wordEnded_ && anyWritten_ ? " " : "";
  const MorseCharacter* character = doubtful_ ? nullptr : alphabet_.characterOf(run_);
  text += character != nullptr ? upper(character->text) : spelled();
  run_.clear();
  inside_.clear();
  doubtful_ = false;
  wordEnded_ = false;
  anyWritten_ = true;
  return text;
}

// The run spelled by the speller, a stretch of its longest at a time.
std::string CopyWriter::spelled() const {
  if (speller_ == nullptr) return "[" + run_ + "]";
  const GapEvidence gaps(inside_);
  std::string text;
  SpellingTable table;
  for (std::size_t begin = 0; begin < run_.size();) {
    speller_->spellFrom(run_, begin, &gaps, table);
    // Steps back from the farthest end the table reached to the last end with a finite score, so
    // each stretch written is one the speller could spell.
    std::size_t end = table.lastEnd();
    while (end > begin && table.score(end) == -std::numeric_limits<float>::infinity()) --end;
    // When no stretch can be spelled from `begin`, the rest goes between brackets and spelling
    // stops.
    if (end == begin) return text + "[" + run_.substr(begin) + "]";
    text += upper(table.text(end));
    begin = end;
  }
  return text;
}

std::vector<CopyPiece> copyPieces(std::string_view morse, const std::vector<GapEvidence::Costs>& gapCosts,
                                  const Alphabet& alphabet, const Speller* speller) {
  CopyWriter copy(alphabet, speller);
  std::vector<CopyPiece> pieces;
  std::size_t runStart = 0;
  for (std::size_t i = 0; i < morse.size(); ++i) {
    // Each push writes at most the run that ended before the symbol.
    std::string text = copy.push(morse[i], i == 0 ? GapEvidence::Costs{0, 0, 0} : gapCosts[i - 1]);
    if (text.empty()) continue;
    pieces.push_back({runStart, std::move(text)});
    // Text written at symbol i is of symbols runStart to i-1; symbol i begins the next piece.
    runStart = i;
  }
  std::string rest = copy.finish();
  if (!rest.empty()) pieces.push_back({runStart, std::move(rest)});
  return pieces;
}

std::string joined(const std::vector<CopyPiece>& pieces) {
  std::string text;
  for (const CopyPiece& piece : pieces) text += piece.text;
  return text;
}
