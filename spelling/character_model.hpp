#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "alphabet.hpp"

// A token and how often it is met, in tokens (any positive scale).
struct WeightedToken {
  std::string_view text;
  double weight;
};

// How tokens are spelled: a character n-gram model over the characters of
// an alphabet, with a boundary before a token's first character and after
// its last, trained on weighted tokens and smoothed by Witten-Bell
// interpolation down to a uniform choice among the characters (so every
// spelling keeps some probability). Scores are natural logarithms.
class CharacterModel {
 public:
  // A character, by its index in the alphabet; boundary() is the token's edge.
  using Symbol = std::uint16_t;
  // The longest order a model may have (see kCharacterOrder for the order
  // the programs use).
  static constexpr std::size_t kLongestOrder = 5;
  // What the next character's probability depends on: the characters
  // before it, the last at the back (the boundary before a token's first).
  struct State {
    std::array<Symbol, kLongestOrder - 1> recent;
    friend bool operator==(const State&, const State&) = default;
  };

  // Trains a model of `order` (1 to kLongestOrder: the character and the
  // order - 1 before it) on `tokens`; a token the alphabet does not spell
  // is skipped. The alphabet must outlive the model. Throws
  // std::invalid_argument for another order, std::length_error for an
  // alphabet of more than kMostCharacters.
  CharacterModel(const Alphabet& alphabet, const std::vector<WeightedToken>& tokens, std::size_t order = 3);
  static constexpr std::size_t kMostCharacters = 1000;

  const Alphabet& alphabet() const { return alphabet_; }
  Symbol boundary() const { return boundary_; }
  // The state before a token's first character.
  State start() const {
    State state;
    state.recent.fill(boundary_);
    return state;
  }
  // The state after `next`; it keeps only the characters the model looks
  // back on (the rest are boundary()), so that histories the model cannot
  // tell apart are one state.
  State then(State state, Symbol next) const {
    std::copy(state.recent.begin() + 1, state.recent.end(), state.recent.begin());
    state.recent.back() = next;
    std::fill(state.recent.begin(), state.recent.end() - static_cast<std::ptrdiff_t>(order_ - 1), boundary_);
    return state;
  }

  // ln P(next | state); `next` may be boundary(), the token's end.
  // The distribution after each state is worked out once, when first
  // asked for, and kept (up to kKeptDistributions of them), so a model is
  // not to be shared between threads.
  float logProb(State state, Symbol next) const;
  // Not tuned: about 12 MB of distributions with the international code;
  // a gapless sentence of the held-out set asks for about 4,400.
  static constexpr std::size_t kKeptDistributions = 50000;

  // ln P of `token` spelled out, its end included; minus infinity when the
  // alphabet does not spell it.
  double tokenLogProb(std::string_view token) const;

 private:
  // A context: the characters seen after it, `types` of them, are
  // events_[firstEvent, firstEvent + types), in symbol order.
  struct Context {
    double total = 0;  // weighted count of the characters seen after it
    std::uint32_t types = 0;
    std::uint32_t firstEvent = 0;
  };
  struct Event {
    Symbol next;
    double weight;
  };
  static constexpr unsigned kSymbolBits = 10;  // holds boundary(), at most kMostCharacters
  // A context's key: its order and its order - 1 characters, kSymbolBits each.
  static std::uint64_t contextKey(std::size_t order, const State& state);
  static std::uint64_t eventKey(std::uint64_t context, Symbol next) { return context << kSymbolBits | next; }
  // Fills contexts_ and events_ from the weighted count of each event.
  void gatherByContext(const std::unordered_map<std::uint64_t, double>& counted);
  // ln P of every character and the boundary after `state`, from the counts.
  std::vector<float> distributionAfter(const State& state) const;

  const Alphabet& alphabet_;
  Symbol boundary_;
  std::size_t order_;
  std::unordered_map<std::uint64_t, Context> contexts_;  // by contextKey
  std::vector<Event> events_;
  // ln P of every character and the boundary, by the top order's contextKey.
  mutable std::unordered_map<std::uint64_t, std::vector<float>> distributions_;
};
