#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What a character (its text) may be in a callsign: a letter (a-z), a
// digit, or neither ("/" stands only before a mark).
enum class CallsignCharacter : std::uint8_t { letter, digit, other };
CallsignCharacter callsignCharacterOf(std::string_view character);

// A callsign cut into its parts: the head (the prefix and the digit that
// ends it, "k1", "kh6", "2e0"), the suffix (one to four letters) and the
// portable mark after a "/" ("qrp"; empty when there is none).
struct CallsignParts {
  std::string_view head;
  std::string_view suffix;
  std::string_view mark;
};

// The parts of `token` (lowercase) when it has a callsign's shape: a prefix
// of one to three letters or digits with a letter among them, a digit, a
// suffix of one to four letters, and maybe a "/" and a mark of one to four
// letters or digits; else nothing.
std::optional<CallsignParts> callsignParts(std::string_view token);

// How callsigns are made, learnt from example callsigns as three parts
// drawn apart: the head; the suffix's length, as often as the examples'
// (its letters any alike); the mark (or none), as often as theirs. A head
// is one the examples hold, as often as they hold it, or a new one, as
// often as Witten-Bell's estimate says a new one comes (the examples'
// distinct heads over their number and those), its prefix's length as
// often as theirs, and its characters any alike. A callsign with a mark
// the examples lack has no probability here (the character model spells
// those). Scores are natural logarithms.
class CallsignModel {
 public:
  struct Part {
    std::string text;
    double logProb;
  };

  // Learns from those of `examples` that have a callsign's shape; with
  // none, every token is impossible.
  explicit CallsignModel(const std::vector<std::string>& examples = {});

  // ln P(token | a callsign); minus infinity when it is not one this model makes.
  double logProb(std::string_view token) const;

  // The heads the examples hold, each with its ln P (a new one's part in
  // it too), and the marks (the first, "", for none), each with its ln P.
  const std::vector<Part>& heads() const { return heads_; }
  const std::vector<Part>& marks() const { return marks_; }
  // ln P of a head the examples lack, whose prefix has `characters` (any
  // head of that length alike).
  double newHeadLogProb(std::size_t characters) const;
  // ln P of a suffix of `letters` letters, those letters included.
  double suffixLogProb(std::size_t letters) const;
  static constexpr std::size_t kLongestPrefix = 3;
  static constexpr std::size_t kLongestSuffix = 4;
  static constexpr std::size_t kLongestMark = 4;

 private:
  std::vector<Part> heads_;
  std::vector<Part> marks_;
  std::vector<double> newHeadLogProb_;       // by prefix length, 0 to kLongestPrefix
  std::vector<double> suffixLengthLogProb_;  // by length, 0 to kLongestSuffix
};
