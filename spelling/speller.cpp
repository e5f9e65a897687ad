#include "speller.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "certainty.hpp"

namespace {

constexpr float kNone = -std::numeric_limits<float>::infinity();

float gapCost(const GapEvidence* gaps, std::size_t boundary, Gap gap) {
  return gaps == nullptr || boundary == 0 || boundary >= gaps->symbols() ? 0.0f : gaps->cost(boundary, gap);
}

}  // namespace

Speller::Speller(const CharacterModel& model, SpellingSettings settings, const std::vector<std::string_view>& listed,
                 const std::vector<std::string>& callsigns)
    : model_(model), settings_(settings), callsigns_(callsigns) {
  indexCharacters();
  if (settings.listedShare > 0) listWords(listed);
  if (settings.callsignShare > 0) codeCallsignParts();
}

void Speller::indexCharacters() {
  const Alphabet& alphabet = model_.alphabet();
  for (const MorseCharacter& character : alphabet.characters()) {
    callsignCharacter_.push_back(callsignCharacterOf(character.text));
    if (alphabet.characterOf(character.code) != &character) continue;
    const CodeTrie::Node node = codes_.insert(character.code);
    if (symbolAt_.size() <= node) symbolAt_.resize(node + 1, model_.boundary());
    symbolAt_[node] = static_cast<CharacterModel::Symbol>(&character - alphabet.characters().data());
  }
}

std::optional<Speller::Coded> Speller::coded(std::string_view text, double logProb) const {
  Coded entry{std::string(text), {}, {}, logProb};
  if (!model_.alphabet().spells(text) || !model_.alphabet().appendCode(text, entry.code, &entry.letterStarts))
    return std::nullopt;
  return entry;
}

void Speller::listWords(const std::vector<std::string_view>& listed) {
  std::vector<std::string_view> distinct;
  for (const std::string_view word : listed)
    if (model_.alphabet().spells(word) && std::find(distinct.begin(), distinct.end(), word) == distinct.end())
      distinct.push_back(word);
  const double each = std::log(settings_.listedShare / static_cast<double>(distinct.size()));
  for (const std::string_view word : distinct) listed_.push_back(*coded(word, each));
}

void Speller::codeCallsignParts() {
  const double share = std::log(settings_.callsignShare);
  for (const CallsignModel::Part& head : callsigns_.heads())
    if (std::optional<Coded> entry = coded(head.text, head.logProb + share)) heads_.push_back(*entry);
  for (std::size_t characters = 0; characters <= CallsignModel::kLongestPrefix; ++characters)
    newHeadLogProb_.push_back(callsigns_.newHeadLogProb(characters) + share);
  for (const CallsignModel::Part& mark : callsigns_.marks()) {
    if (mark.text.empty()) {
      marks_.push_back({"", "", {}, mark.logProb});
    } else if (std::optional<Coded> entry = coded("/" + mark.text, mark.logProb)) {
      marks_.push_back(*entry);
    }
  }
}

double Speller::tokenLogProb(std::string_view token, double spellingLogProb) const {
  double best = spellingLogProb;
  for (const Coded& word : listed_)
    if (word.text == token) best = std::max(best, word.logProb);
  if (!heads_.empty()) best = std::max(best, std::log(settings_.callsignShare) + callsigns_.logProb(token));
  return best;
}

float SpellingTable::score(std::size_t end) const {
  if (end <= begin_ || end > lastEnd()) return kNone;
  return endings_[end - begin_].score;
}

std::string SpellingTable::text(std::size_t end) const {
  if (score(end) == kNone) return {};
  if (endings_[end - begin_].written >= 0) return written_[static_cast<std::size_t>(endings_[end - begin_].written)];
  std::vector<CharacterModel::Symbol> symbols;
  std::size_t offset = end - begin_;
  std::uint32_t index = endings_[offset].index;
  while (offset > 0) {
    const Entry& entry = byOffset_[offset][index];
    symbols.push_back(entry.symbol);
    offset = entry.from;
    index = entry.fromIndex;
  }
  std::string spelled;
  for (auto symbol = symbols.rbegin(); symbol != symbols.rend(); ++symbol)
    spelled += alphabet_->characters()[*symbol].text;
  return spelled;
}

float Speller::boundaryInDoubtCost(const GapEvidence* gaps, std::size_t boundary) const {
  if (gaps == nullptr) return settings_.unknownGapCost;
  return gaps->gapInDoubt(boundary) ? settings_.doubtfulGapCost : 0.0f;
}

// A Viterbi search over the characters' codes laid end to end from
// `begin`: an entry is the best spelling so far that ends at an offset in a
// character model state, and every spelling that ends there in that state
// goes on alike, so only the best of them need be kept. The offsets are
// filled in order, each complete before it is extended (a character covers
// at least one symbol); cutting each to the best spellingsPerPosition
// makes it a beam, exact when nothing is cut.
void Speller::spellFrom(std::string_view morse, std::size_t begin, const GapEvidence* gaps, SpellingTable& table,
                        bool wholeSignal) const {
  const Alphabet& alphabet = model_.alphabet();
  const std::size_t length = std::min(settings_.longestSymbols, morse.size() - std::min(begin, morse.size()));
  table.begin_ = begin;
  table.alphabet_ = &alphabet;
  table.byOffset_.resize(length + 1);
  for (auto& entries : table.byOffset_) entries.clear();
  table.endings_.assign(length + 1, {});
  table.written_.clear();
  if (gaps != nullptr && gaps->unknown()) gaps = nullptr;
  table.inDoubt_.assign(length + 1, 0.0f);
  for (std::size_t offset = 2; offset <= length; ++offset)
    table.inDoubt_[offset] = table.inDoubt_[offset - 1] + boundaryInDoubtCost(gaps, begin + offset - 1);
  table.byOffset_[0].push_back({model_.start(), 0.0f, 0, 0, model_.boundary()});
  const auto better = [](const SpellingTable::Entry& a, const SpellingTable::Entry& b) { return a.score > b.score; };
  for (std::size_t offset = 0; offset < length; ++offset) {
    std::vector<SpellingTable::Entry>& here = table.byOffset_[offset];
    if (here.empty()) continue;
    if (settings_.spellingsPerPosition > 0 && here.size() > settings_.spellingsPerPosition) {
      std::partial_sort(here.begin(), here.begin() + static_cast<std::ptrdiff_t>(settings_.spellingsPerPosition),
                        here.end(), better);
      here.resize(settings_.spellingsPerPosition);
    }
    const std::size_t at = begin + offset;
    const float letterGap = offset == 0 ? 0.0f : gapCost(gaps, at, Gap::letter);
    if (letterGap == GapEvidence::kImpossible) continue;
    codes_.forEachPrefix(morse.substr(0, begin + length), at, [&](std::size_t codeLength, CodeTrie::Node node) {
      if (codes_.ends(node) == 0) return;
      const std::size_t next = offset + codeLength;
      const float inside = gaps == nullptr ? 0.0f : gaps->insideCost(at, at + codeLength, {});
      if (inside == GapEvidence::kImpossible) return;
      const CharacterModel::Symbol symbol = symbolAt_[node];
      std::vector<SpellingTable::Entry>& there = table.byOffset_[next];
      for (std::uint32_t i = 0; i < here.size(); ++i) {
        const SpellingTable::Entry& from = here[i];
        const float score = from.score + model_.logProb(from.state, symbol) - letterGap - inside;
        const CharacterModel::State state = model_.then(from.state, symbol);
        const auto same = std::find_if(there.begin(), there.end(),
                                       [&](const SpellingTable::Entry& entry) { return entry.state == state; });
        const SpellingTable::Entry entry{state, score, static_cast<std::uint32_t>(offset), i, symbol};
        if (same == there.end())
          there.push_back(entry);
        else if (score > same->score)
          *same = entry;
      }
    });
  }
  for (std::size_t offset = 1; offset <= length; ++offset) {
    const float wordGap = gapCost(gaps, begin + offset, Gap::word);
    if (wordGap == GapEvidence::kImpossible) continue;
    const std::vector<SpellingTable::Entry>& entries = table.byOffset_[offset];
    for (std::uint32_t i = 0; i < entries.size(); ++i) {
      const float score =
          entries[i].score + model_.logProb(entries[i].state, model_.boundary()) - wordGap - table.inDoubt_[offset];
      if (score > table.endings_[offset].score) table.endings_[offset] = {score, i, -1};
    }
  }
  layListedWords(morse, gaps, table);
  layCallsigns(morse, gaps, table);
  if (wholeSignal && gaps != nullptr) layLiteralPastLongest(morse, *gaps, table);
}

// The walk goes on only over boundaries sure to hold no gap or a letter
// gap, so the stretch it reads has one reading that honours its gaps: the
// runs between gaps, each the character whose code it is. The token may
// end at each letter gap past the longest (paying its word gap there) and
// at the boundary that stops the walk, where a word gap may be.
void Speller::layLiteralPastLongest(std::string_view morse, const GapEvidence& gaps, SpellingTable& table) const {
  const std::size_t begin = table.begin_;
  const std::size_t longest = table.endings_.size() - 1;
  if (begin + longest >= morse.size()) return;
  if (begin > 0 && insideToken(sureGapOf(gaps.costs(begin)))) return;
  const Alphabet& alphabet = model_.alphabet();
  std::string text;
  CharacterModel::State state = model_.start();
  double spelling = 0;  // of the characters so far
  double gapCost = 0;   // of the boundaries inside the stretch so far
  std::size_t runStart = begin;
  for (std::size_t b = begin + 1; b <= morse.size(); ++b) {
    const SureGap sure = b == morse.size() ? SureGap::word : sureGapOf(gaps.costs(b));
    if (sure == SureGap::unsure) return;
    if (sure == SureGap::none) {
      gapCost += gaps.cost(b, Gap::none);
      continue;
    }
    const MorseCharacter* character = alphabet.characterOf(morse.substr(runStart, b - runStart));
    if (character == nullptr) return;
    const auto symbol = static_cast<CharacterModel::Symbol>(character - alphabet.characters().data());
    spelling += model_.logProb(state, symbol);
    state = model_.then(state, symbol);
    text += character->text;
    runStart = b;
    if (b - begin > longest) {
      const float wordGap = b < morse.size() ? gaps.cost(b, Gap::word) : 0.0f;
      if (wordGap != GapEvidence::kImpossible) {
        const double score =
            tokenLogProb(text, spelling + model_.logProb(state, model_.boundary())) - gapCost - wordGap;
        table.endings_.resize(b - begin + 1);
        layWritten(table, b - begin, static_cast<float>(score), text);
      }
    }
    if (!insideToken(sure)) return;
    gapCost += gaps.cost(b, Gap::letter);
  }
}

void Speller::layWritten(SpellingTable& table, std::size_t offset, float score, const std::string& text) {
  if (!(score > table.endings_[offset].score)) return;
  table.endings_[offset] = {score, 0, static_cast<std::int32_t>(table.written_.size())};
  table.written_.push_back(text);
}

void Speller::layListedWords(std::string_view morse, const GapEvidence* gaps, SpellingTable& table) const {
  const std::size_t begin = table.begin_;
  const std::size_t length = table.endings_.size() - 1;
  for (const Coded& word : listed_) {
    const std::size_t offset = word.code.size();
    if (offset > length || morse.compare(begin, offset, word.code) != 0) continue;
    const float cost = gaps == nullptr ? 0.0f : gaps->wordCost(begin, begin + offset, word.letterStarts);
    if (cost == GapEvidence::kImpossible) continue;
    layWritten(table, offset, static_cast<float>(word.logProb) - cost - table.inDoubt_[offset], word.text);
  }
}

// A Viterbi search of its own over a callsign's parts: its head, a head
// the model knows whose code starts the stretch or a new one (a prefix's
// characters one at a time, then a digit); then its suffix's letters one
// at a time; then a mark or none. A new head's characters, and a suffix's
// letters, are any alike, so of all the ways to reach an offset with as
// many characters (and, in a prefix, a letter among them or not) only the
// one whose gaps cost least need be kept. Every callsign reading of a
// stretch is one such path, and its probability is the head's (a known
// head's includes a new one's part), the suffix's and the mark's together.
void Speller::layCallsigns(std::string_view morse, const GapEvidence* gaps, SpellingTable& table) const {
  if (heads_.empty()) return;
  const std::size_t begin = table.begin_;
  const std::size_t length = table.endings_.size() - 1;
  struct Step {
    float score = kNone;
    std::uint32_t from = 0;  // the offset before; with no letter yet, the head (see headText)
    CharacterModel::Symbol symbol = 0;
    bool fromLetter = false;  // in a prefix: a letter came before
  };
  constexpr std::size_t kSteps = CallsignModel::kLongestSuffix + 1;
  constexpr std::size_t kPrefixSteps = CallsignModel::kLongestPrefix * 2;  // by characters - 1, then a letter among them
  std::vector<std::array<Step, kSteps>> steps(length + 1);  // by offset, then letters so far
  std::vector<std::array<Step, kPrefixSteps>> prefixes(length + 1);
  const auto prefixAt = [&](std::size_t offset, std::size_t characters, bool letter) -> Step& {
    return prefixes[offset][(characters - 1) * 2 + letter];
  };
  std::vector<std::string> newHeads;
  const auto headText = [&](std::uint32_t from) -> const std::string& {
    return from < heads_.size() ? heads_[from].text : newHeads[from - heads_.size()];
  };
  const auto prefixText = [&](std::size_t offset, std::size_t characters, bool letter) {
    std::string text;
    for (; characters > 0; --characters) {
      const Step& step = prefixAt(offset, characters, letter);
      text.insert(0, model_.alphabet().characters()[step.symbol].text);
      offset = step.from;
      letter = step.fromLetter;
    }
    return text;
  };
  for (std::uint32_t h = 0; h < heads_.size(); ++h) {
    const Coded& head = heads_[h];
    const std::size_t offset = head.code.size();
    if (offset >= length || morse.compare(begin, offset, head.code) != 0) continue;
    const float cost = gaps == nullptr ? 0.0f : gaps->insideCost(begin, begin + offset, head.letterStarts);
    if (cost == GapEvidence::kImpossible) continue;
    const float score = static_cast<float>(head.logProb) - cost;
    if (score > steps[offset][0].score) steps[offset][0] = {score, h, 0, false};
  }
  const std::string_view stretch = morse.substr(0, begin + length);
  // Calls `next(codeLength, symbol, score)` for each character of a callsign
  // that can follow at `offset`, its gaps' cost taken from `score`.
  const auto forEachCharacter = [&](std::size_t offset, float score, auto next) {
    const float letterGap = offset == 0 ? 0.0f : gapCost(gaps, begin + offset, Gap::letter);
    if (letterGap == GapEvidence::kImpossible) return;
    codes_.forEachPrefix(stretch, begin + offset, [&](std::size_t codeLength, CodeTrie::Node node) {
      if (codes_.ends(node) == 0 || callsignCharacter_[symbolAt_[node]] == CallsignCharacter::other) return;
      const std::size_t at = begin + offset;
      const float inside = gaps == nullptr ? 0.0f : gaps->insideCost(at, at + codeLength, {});
      if (inside == GapEvidence::kImpossible) return;
      next(codeLength, symbolAt_[node], score - letterGap - inside);
    });
  };
  forEachCharacter(0, 0.0f, [&](std::size_t codeLength, CharacterModel::Symbol symbol, float score) {
    const bool letter = callsignCharacter_[symbol] == CallsignCharacter::letter;
    Step& to = prefixAt(codeLength, 1, letter);
    if (score > to.score) to = {score, 0, symbol, false};
  });
  for (std::size_t offset = 1; offset < length; ++offset) {
    for (std::size_t characters = 1; characters <= CallsignModel::kLongestPrefix; ++characters) {
      for (const bool letter : {false, true}) {
        const Step& from = prefixAt(offset, characters, letter);
        if (from.score == kNone) continue;
        forEachCharacter(offset, from.score, [&](std::size_t codeLength, CharacterModel::Symbol symbol, float score) {
          const std::size_t next = offset + codeLength;
          const bool isLetter = callsignCharacter_[symbol] == CallsignCharacter::letter;
          if (!isLetter && letter && next < length) {
            const float head = score + static_cast<float>(newHeadLogProb_[characters]);
            if (head > steps[next][0].score) {
              steps[next][0] = {head, static_cast<std::uint32_t>(heads_.size() + newHeads.size()), 0, false};
              newHeads.push_back(prefixText(offset, characters, letter));
              newHeads.back() += model_.alphabet().characters()[symbol].text;
            }
          }
          if (characters < CallsignModel::kLongestPrefix) {
            Step& to = prefixAt(next, characters + 1, letter || isLetter);
            if (score > to.score) to = {score, static_cast<std::uint32_t>(offset), symbol, letter};
          }
        });
      }
    }
    for (std::size_t letters = 0; letters + 1 < kSteps; ++letters) {
      const Step& from = steps[offset][letters];
      if (from.score == kNone) continue;
      forEachCharacter(offset, from.score, [&](std::size_t codeLength, CharacterModel::Symbol symbol, float score) {
        if (callsignCharacter_[symbol] != CallsignCharacter::letter) return;
        Step& to = steps[offset + codeLength][letters + 1];
        if (score > to.score) to = {score, static_cast<std::uint32_t>(offset), symbol, false};
      });
    }
  }
  const auto textOf = [&](std::size_t offset, std::size_t letters, const Coded& mark) {
    std::string suffix;
    for (; letters > 0; --letters) {
      const Step& step = steps[offset][letters];
      suffix.insert(0, model_.alphabet().characters()[step.symbol].text);
      offset = step.from;
    }
    return headText(steps[offset][0].from) + suffix + mark.text;
  };
  for (std::size_t offset = 1; offset <= length; ++offset) {
    for (std::size_t letters = 1; letters < kSteps; ++letters) {
      if (steps[offset][letters].score == kNone) continue;
      const float suffix = steps[offset][letters].score + static_cast<float>(callsigns_.suffixLogProb(letters));
      for (const Coded& mark : marks_) {
        const std::size_t end = offset + mark.code.size();
        if (end > length || morse.compare(begin + offset, mark.code.size(), mark.code) != 0) continue;
        float cost = gapCost(gaps, begin + end, Gap::word) + table.inDoubt_[end];
        if (!mark.code.empty() && gaps != nullptr)
          cost += gapCost(gaps, begin + offset, Gap::letter) +
                  gaps->insideCost(begin + offset, begin + end, mark.letterStarts);
        if (!(cost < GapEvidence::kImpossible)) continue;
        const float score = suffix + static_cast<float>(mark.logProb) - cost;
        if (score > table.endings_[end].score) layWritten(table, end, score, textOf(offset, letters, mark));
      }
    }
  }
}
