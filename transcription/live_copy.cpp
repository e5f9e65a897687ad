/*
 * Two live copies sit behind LiveCopy. CharacterCopy hands each symbol to a CopyWriter and turns
 * settled sound into dots of silence. RevisedCopy only collects symbols and searches the pending
 * reading again when settled follows new symbols. It commits the leading words whose last symbol
 * ended kReviseWindowMs or more before the settled time. When no reading exists, it writes the
 * pending symbols character by character and restarts its reviser.
 */
#include "live_copy.hpp"

#include <algorithm>
#include <cctype>

#include "alphabet.hpp"
#include "search_problem.hpp"

namespace {

std::string upper(std::string text) {
  // toupper takes the char as unsigned char, since negative values other than EOF are outside its
  // domain.
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace

CharacterCopy::CharacterCopy(const Speller* speller) : copy_(Alphabet::international(), speller) {}

std::string CharacterCopy::symbol(const HeardSymbol& symbol) { return copy_.push(symbol.symbol, symbol.gapBefore); }

std::string CharacterCopy::settled(const SoundSettled& sound) {
  // Nothing happens before the first symbol, before a dot length is known, or when no sound past
  // the last mark is settled. Settled 5000 ms with the last mark ending at 4700 ms, at a 60 ms
  // dot, is 5 dots of silence.
  if (!copy_.wroteAny() || sound.dotMs <= 0 || sound.settledMs <= sound.lastMarkEndMs) return {};
  return copy_.silence(static_cast<double>(sound.settledMs - sound.lastMarkEndMs) / sound.dotMs,
                       wordEndsAfterDots(sound.wordEndsAfterMs, sound.dotMs));
}

std::string CharacterCopy::finish() { return copy_.finish(); }

bool CharacterCopy::wroteAny() const { return copy_.wroteAny(); }

RevisedCopy::RevisedCopy(const Vocabulary& vocabulary, const LanguageModel& model, const Speller* speller,
                         const ScoringSettings& scoring)
    : reviser_(vocabulary, model, scoring, speller), speller_(speller), scoring_(scoring) {}

std::string RevisedCopy::symbol(const HeardSymbol& symbol) {
  // gapCosts holds one entry per symbol after the first, so the first pending symbol adds none.
  if (!pending_.morse.empty()) pending_.gapCosts.push_back(symbol.gapBefore);
  pending_.morse.push_back(symbol.symbol);
  pending_.dashProbability.push_back(symbol.dashProbability);
  ends_.push_back(symbol.endMs);
  // A new symbol voids the last search.
  searched_ = false;
  return {};
}

std::string RevisedCopy::settled(const SoundSettled& sound) {
  if (pending_.morse.empty()) return {};
  // The search runs once per batch of new symbols, however often settled is called.
  if (!searched_) {
    words_ = revised();
    searched_ = true;
  }
  // A word ending at symbol `end` is settled once that symbol's end plus 3000 ms is at or before
  // settledMs: a symbol ending at 12000 ms settles at 15000.
  const auto settledBy = [&](std::size_t end) { return ends_[end - 1] + kReviseWindowMs <= sound.settledMs; };
  // With no reading, everything waits until the last pending symbol is a full window old, then is
  // written character by character.
  if (words_.empty()) return settledBy(ends_.size()) ? giveUp() : std::string();
  // Counts the leading words already settled, stopping at the first word that is not.
  std::size_t count = 0;
  while (count < words_.size() && settledBy(words_[count].end)) ++count;
  return commit(count);
}

std::string RevisedCopy::finish() {
  if (pending_.morse.empty()) return {};
  // finish always searches afresh and commits every word of the reading.
  words_ = revised();
  return words_.empty() ? giveUp() : commit(words_.size());
}

std::vector<RevisedWord> RevisedCopy::revised() const {
  std::vector<RevisedWord> words;
  // A softly held search is tried only when the firm one finds no words.
  for (const Holding holding : {Holding::firmly, Holding::softly}) {
    const SearchProblem problem = searchProblemOf(pending_, holding, scoring_, {}, false);
    words = reviser_.best(pending_.morse, problem.gaps, problem.scoring, problem.settings);
    if (!words.empty()) break;
  }
  return words;
}

bool RevisedCopy::wroteAny() const { return wroteAny_ || !pending_.morse.empty(); }

// The first `count` words of the best reading, written and committed.
std::string RevisedCopy::commit(std::size_t count) {
  if (count == 0) return {};
  std::string text;
  for (std::size_t i = 0; i < count; ++i) {
    // A blank goes before every word except the first ever written.
    if (wroteAny_ || i > 0) text += ' ';
    text += upper(words_[i].text);
  }
  // The reviser learns the committed words before their symbols, through the last word's end,
  // leave the pending reading.
  reviser_.commit(words_, count);
  drop(words_[count - 1].end);
  wroteAny_ = true;
  return text;
}

// Symbols no words spell, written as the character copy writes them; the
// next words start a new sentence.
std::string RevisedCopy::giveUp() {
  std::string text = wroteAny_ ? " " : "";
  text += joined(copyPieces(pending_.morse, pending_.gapCosts, Alphabet::international(), speller_));
  reviser_.restart();
  drop(pending_.morse.size());
  wroteAny_ = true;
  return text;
}

void RevisedCopy::drop(std::size_t symbols) {
  // The parallel arrays are trimmed together. gapCosts has one entry fewer, so removing k symbols
  // also removes the gap before the first kept one.
  pending_.morse.erase(0, symbols);
  pending_.dashProbability.erase(pending_.dashProbability.begin(),
                                 pending_.dashProbability.begin() + static_cast<std::ptrdiff_t>(symbols));
  pending_.gapCosts.erase(pending_.gapCosts.begin(),
                          pending_.gapCosts.begin() + static_cast<std::ptrdiff_t>(std::min(symbols, pending_.gapCosts.size())));
  ends_.erase(ends_.begin(), ends_.begin() + static_cast<std::ptrdiff_t>(symbols));
  searched_ = false;
}
