#pragma once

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

// How tokens are spelled: a character trigram model over the characters of
// an alphabet, with a boundary before a token's first character and after
// its last, trained on weighted tokens and smoothed by Witten-Bell
// interpolation down to a uniform choice among the characters (so every
// spelling keeps some probability). Scores are natural logarithms.
class CharacterModel {
 public:
  // A character, by its index in the alphabet; boundary() is the token's edge.
  using Symbol = std::uint16_t;
  // What the next character's probability depends on: the two before it.
  struct State {
    Symbol older;
    Symbol last;
    friend bool operator==(const State&, const State&) = default;
  };

  // Trains on `tokens`; a token the alphabet does not spell is skipped. The
  // alphabet must outlive the model.
  CharacterModel(const Alphabet& alphabet, const std::vector<WeightedToken>& tokens);

  const Alphabet& alphabet() const { return alphabet_; }
  Symbol boundary() const { return boundary_; }
  // The state before a token's first character.
  State start() const { return {boundary_, boundary_}; }
  static State then(State state, Symbol next) { return {state.last, next}; }

  // ln P(next | state); `next` may be boundary(), the token's end.
  float logProb(State state, Symbol next) const;

  // ln P of `token` spelled out, its end included; minus infinity when the
  // alphabet does not spell it.
  double tokenLogProb(std::string_view token) const;

 private:
  struct Context {
    double total = 0;  // weighted count of the characters seen after it
    std::uint32_t types = 0;  // distinct characters seen after it
  };
  static std::uint64_t contextKey(std::size_t order, State state);
  static std::uint64_t eventKey(std::uint64_t context, Symbol next) { return context << 16 | next; }
  void count(State state, Symbol next, double weight);

  const Alphabet& alphabet_;
  Symbol boundary_;
  std::unordered_map<std::uint64_t, Context> contexts_;  // by contextKey
  std::unordered_map<std::uint64_t, double> events_;     // by eventKey
};
