#include "character_model.hpp"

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
  // shares most of its beginnings: training on the default model's words
  // took 80 ms counted one by one.
  struct PendingEvent {
    State state;
    Symbol next;
    double weight;
  };
  std::vector<PendingEvent> pending;
  const auto countFrom = [&](std::size_t depth) {
    for (std::size_t at = depth; at < pending.size(); ++at) count(pending[at].state, pending[at].next, pending[at].weight);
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
}

// Each order has its own keys: the order in the low 3 bits, then the
// characters it looks back on, the last first, 10 bits each (boundary()
// is at most kMostCharacters).
std::uint64_t CharacterModel::contextKey(std::size_t order, const State& state) {
  std::uint64_t key = order;
  for (std::size_t back = 1; back < order; ++back)
    key |= std::uint64_t{state.recent[state.recent.size() - back]} << (3 + 10 * (back - 1));
  return key;
}

void CharacterModel::count(State state, Symbol next, double weight) {
  for (std::size_t order = 1; order <= order_; ++order) {
    const std::uint64_t context = contextKey(order, state);
    double& seen = events_[eventKey(context, next)];
    Context& total = contexts_[context];
    total.types += seen == 0;
    total.total += weight;
    seen += weight;
  }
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
    std::vector<float> distribution(static_cast<std::size_t>(boundary_) + 1);
    for (Symbol symbol = 0; symbol <= boundary_; ++symbol) distribution[symbol] = countedLogProb(state, symbol);
    found = distributions_.emplace(key, std::move(distribution)).first;
  }
  return found->second[next];
}

float CharacterModel::countedLogProb(const State& state, Symbol next) const {
  double probability = 1.0 / (static_cast<double>(boundary_) + 1);
  for (std::size_t order = 1; order <= order_; ++order) {
    const std::uint64_t context = contextKey(order, state);
    const auto found = contexts_.find(context);
    if (found == contexts_.end()) continue;
    const auto event = events_.find(eventKey(context, next));
    const double seen = event == events_.end() ? 0.0 : event->second;
    const double types = found->second.types;
    probability = (seen + types * probability) / (found->second.total + types);
  }
  return static_cast<float>(std::log(probability));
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
