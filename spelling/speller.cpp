#include "speller.hpp"

#include <algorithm>
#include <cmath>
#include <limits>


namespace {

constexpr float kNone = -std::numeric_limits<float>::infinity();

float gapCost(const GapEvidence* gaps, std::size_t boundary, Gap gap) {
  return gaps == nullptr || boundary == 0 || boundary >= gaps->symbols() ? 0.0f : gaps->cost(boundary, gap);
}

}  // namespace

Speller::Speller(const CharacterModel& model, SpellingSettings settings, const std::vector<std::string_view>& listed)
    : model_(model), settings_(settings) {
  const Alphabet& alphabet = model.alphabet();
  for (const MorseCharacter& character : alphabet.characters()) {
    if (alphabet.characterOf(character.code) != &character) continue;
    const CodeTrie::Node node = codes_.insert(character.code);
    if (symbolAt_.size() <= node) symbolAt_.resize(node + 1, model.boundary());
    symbolAt_[node] = static_cast<CharacterModel::Symbol>(&character - alphabet.characters().data());
  }
  for (const std::string_view word : listed) {
    Listed entry{std::string(word), {}, {}, 0.0};
    if (!alphabet.appendCode(word, entry.code, &entry.letterStarts) || !alphabet.spells(word)) continue;
    if (std::any_of(listed_.begin(), listed_.end(), [&](const Listed& other) { return other.text == word; })) continue;
    listed_.push_back(std::move(entry));
  }
  for (Listed& entry : listed_) entry.logProb = tokenLogProb(entry.text, model.tokenLogProb(entry.text));
}

double Speller::tokenLogProb(std::string_view token, double spellingLogProb) const {
  const bool isListed =
      std::any_of(listed_.begin(), listed_.end(), [&](const Listed& entry) { return entry.text == token; });
  if (!isListed || !(settings_.listedShare > 0)) return spellingLogProb;
  return std::log(std::exp(spellingLogProb) + settings_.listedShare / static_cast<double>(listed_.size()));
}

float SpellingTable::score(std::size_t end) const {
  if (end <= begin_ || end > lastEnd()) return kNone;
  return endings_[end - begin_].score;
}

std::string SpellingTable::text(std::size_t end) const {
  if (score(end) == kNone) return {};
  if (listed(end)) return std::string(endingAt(end).listed);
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

// A Viterbi search over the characters' codes laid end to end from
// `begin`: an entry is the best spelling so far that ends at an offset in a
// character model state, and every spelling that ends there in that state
// goes on alike, so only the best of them need be kept. The offsets are
// filled in order, each complete before it is extended (a character covers
// at least one symbol); cutting each to the best spellingsPerPosition
// makes it a beam, exact when nothing is cut.
float Speller::boundaryInDoubtCost(const GapEvidence* gaps, std::size_t boundary) const {
  if (gaps == nullptr) return settings_.unknownGapCost;
  return gaps->gapInDoubt(boundary) ? settings_.doubtfulGapCost : 0.0f;
}

void Speller::spellFrom(std::string_view morse, std::size_t begin, const GapEvidence* gaps,
                        SpellingTable& table) const {
  const Alphabet& alphabet = model_.alphabet();
  const std::size_t length = std::min(settings_.longestSymbols, morse.size() - std::min(begin, morse.size()));
  table.begin_ = begin;
  table.alphabet_ = &alphabet;
  table.byOffset_.resize(length + 1);
  for (auto& entries : table.byOffset_) entries.clear();
  table.endings_.assign(length + 1, {});
  if (gaps != nullptr && gaps->unknown()) gaps = nullptr;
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
  float unknownInside = 0.0f;
  for (std::size_t offset = 1; offset <= length; ++offset) {
    if (offset > 1) unknownInside += boundaryInDoubtCost(gaps, begin + offset - 1);
    const float wordGap = gapCost(gaps, begin + offset, Gap::word);
    if (wordGap == GapEvidence::kImpossible) continue;
    const std::vector<SpellingTable::Entry>& entries = table.byOffset_[offset];
    for (std::uint32_t i = 0; i < entries.size(); ++i) {
      const float score =
          entries[i].score + model_.logProb(entries[i].state, model_.boundary()) - wordGap - unknownInside;
      if (score > table.endings_[offset].score) table.endings_[offset] = {score, i, {}};
    }
  }
  layListedWords(morse, gaps, table);
}

// A listed word's spelling is one of those the search above weighs, so
// the stretch's best is the better of the best there and the listed word
// with its share added: where the search's best is that same word, its
// share was missing there.
void Speller::layListedWords(std::string_view morse, const GapEvidence* gaps, SpellingTable& table) const {
  const std::size_t begin = table.begin_;
  const std::size_t length = table.endings_.size() - 1;
  for (const Listed& word : listed_) {
    const std::size_t offset = word.code.size();
    if (offset > length || morse.compare(begin, offset, word.code) != 0) continue;
    float cost = gaps == nullptr ? 0.0f : gaps->wordCost(begin, begin + offset, word.letterStarts);
    if (cost == GapEvidence::kImpossible) continue;
    for (std::size_t boundary = begin + 1; boundary < begin + offset; ++boundary)
      cost += boundaryInDoubtCost(gaps, boundary);
    const float score = static_cast<float>(word.logProb) - cost;
    if (score > table.endings_[offset].score) table.endings_[offset] = {score, 0, word.text};
  }
}
