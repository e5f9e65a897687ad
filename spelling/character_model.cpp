#include "character_model.hpp"

#include <cmath>
#include <limits>

CharacterModel::CharacterModel(const Alphabet& alphabet, const std::vector<WeightedToken>& tokens)
    : alphabet_(alphabet), boundary_(static_cast<Symbol>(alphabet.characters().size())) {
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
    State state = start();
    for (Symbol next : symbols) {
      count(state, next, token.weight);
      state = then(state, next);
    }
  }
}

// Orders 1 (no context), 2 (the last character) and 3 (the last two) each
// have their own keys.
std::uint64_t CharacterModel::contextKey(std::size_t order, State state) {
  switch (order) {
    case 1: return 1;
    case 2: return 2 | std::uint64_t{state.last} << 2;
    default: return 3 | std::uint64_t{state.last} << 2 | std::uint64_t{state.older} << 18;
  }
}

void CharacterModel::count(State state, Symbol next, double weight) {
  for (std::size_t order = 1; order <= 3; ++order) {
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
  double probability = 1.0 / (static_cast<double>(boundary_) + 1);
  for (std::size_t order = 1; order <= 3; ++order) {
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
