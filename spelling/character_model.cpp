#include "character_model.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

CharacterModel::CharacterModel(const Alphabet& alphabet, const std::vector<WeightedToken>& tokens,
                               std::size_t order)
    : alphabet_(alphabet), boundary_(static_cast<Symbol>(alphabet.characters().size())), order_(order) {
  if (order < 1 || order > kLongestOrder) throw std::invalid_argument("a character model's order must be 1 to 5");
  if (alphabet.characters().size() > kMostCharacters)
    throw std::length_error("an alphabet too large for a character model");
  // Tokens that begin alike count the same events over their common
  // beginning, as the state before a character depends only on the
  // characters before it. So the events of the token being read wait in
  // `pending`, one per character, and tokens that go on from the same
  // beginning add their weight to them; an event is counted when a token
  // turns away from it. A sorted vocabulary, as a model lists its words,
  // shares much of its beginnings: the default model's words and the on-air
  // shapes count 340,000 events so, about half as many as one by one.
  struct PendingEvent {
    State state;
    Symbol next;
    double weight;
  };
  std::vector<PendingEvent> pending;
  std::unordered_map<std::uint64_t, double> counted;  // by eventKey
  const auto countFrom = [&](std::size_t depth) {
    for (std::size_t at = depth; at < pending.size(); ++at)
      for (std::size_t n = 1; n <= order_; ++n)
        counted[eventKey(contextKey(n, pending[at].state), pending[at].next)] += pending[at].weight;
    pending.resize(depth);
  };
  std::vector<Symbol> symbols;
  for (const WeightedToken& token : tokens) {
    if (!(token.weight > 0) || !alphabet.spells(token.text)) continue;
    symbols.clear();
    for (std::size_t at = 0; at < token.text.size();) {
      const MorseCharacter* character = alphabet.characterAt(token.text.substr(at));
      symbols.push_back(static_cast<Symbol>(character - alphabet.characters().data()));
      at += character->text.size();
    }
    symbols.push_back(boundary_);
    std::size_t shared = 0;
    while (shared < pending.size() && shared < symbols.size() && pending[shared].next == symbols[shared]) ++shared;
    countFrom(shared);
    for (std::size_t at = 0; at < shared; ++at) pending[at].weight += token.weight;
    State state = shared == 0 ? start() : then(pending[shared - 1].state, pending[shared - 1].next);
    for (std::size_t at = shared; at < symbols.size(); ++at) {
      pending.push_back({state, symbols[at], token.weight});
      state = then(state, symbols[at]);
    }
  }
  countFrom(0);
  gatherByContext(counted);
}

void CharacterModel::gatherByContext(const std::unordered_map<std::uint64_t, double>& counted) {
  std::vector<std::pair<std::uint64_t, double>> byKey(counted.begin(), counted.end());
  std::sort(byKey.begin(), byKey.end());
  events_.reserve(byKey.size());
  for (const auto& [key, weight] : byKey) {
    Context& context = contexts_[key >> kSymbolBits];
    if (context.types == 0) context.firstEvent = static_cast<std::uint32_t>(events_.size());
    ++context.types;
    context.total += weight;
    events_.push_back({static_cast<Symbol>(key & ((1u << kSymbolBits) - 1)), weight});
  }
}

// Each order has its own keys: the order in the low 3 bits, then the
// characters it looks back on, the last first, kSymbolBits each (boundary()
// is at most kMostCharacters).
std::uint64_t CharacterModel::contextKey(std::size_t order, const State& state) {
  std::uint64_t key = order;
  for (std::size_t back = 1; back < order; ++back)
    key |= std::uint64_t{state.recent[state.recent.size() - back]} << (3 + kSymbolBits * (back - 1));
  return key;
}

// Witten-Bell: after a context seen `total` times with `types` distinct
// characters, a character is either one seen there (by its count) or new
// there, with the weight of the types, and then as likely as the shorter
// context makes it.
float CharacterModel::logProb(State state, Symbol next) const {
  const std::uint64_t key = contextKey(order_, state);
  auto found = distributions_.find(key);
  if (found == distributions_.end()) {
    if (distributions_.size() >= kKeptDistributions) distributions_.clear();
    found = distributions_.emplace(key, distributionAfter(state)).first;
  }
  return found->second[next];
}

std::vector<float> CharacterModel::distributionAfter(const State& state) const {
  const std::size_t symbols = static_cast<std::size_t>(boundary_) + 1;
  std::vector<double> probability(symbols, 1.0 / static_cast<double>(symbols));
  std::vector<double> seen(symbols);
  for (std::size_t order = 1; order <= order_; ++order) {
    const auto found = contexts_.find(contextKey(order, state));
    if (found == contexts_.end()) continue;
    const Context& context = found->second;
    std::fill(seen.begin(), seen.end(), 0.0);
    for (std::uint32_t e = context.firstEvent; e < context.firstEvent + context.types; ++e)
      seen[events_[e].next] = events_[e].weight;
    const double types = context.types;
    for (std::size_t symbol = 0; symbol < symbols; ++symbol)
      probability[symbol] = (seen[symbol] + types * probability[symbol]) / (context.total + types);
  }
  std::vector<float> distribution(symbols);
  for (std::size_t symbol = 0; symbol < symbols; ++symbol)
    distribution[symbol] = static_cast<float>(std::log(probability[symbol]));
  return distribution;
}

double CharacterModel::tokenLogProb(std::string_view token) const {
  if (!alphabet_.spells(token)) return -std::numeric_limits<double>::infinity();
  double total = 0;
  State state = start();
  for (std::size_t at = 0; at < token.size();) {
    const MorseCharacter* character = alphabet_.characterAt(token.substr(at));
    const auto symbol = static_cast<Symbol>(character - alphabet_.characters().data());
    total += logProb(state, symbol);
    state = then(state, symbol);
    at += character->text.size();
  }
  return total + logProb(state, boundary_);
}
