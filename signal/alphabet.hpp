#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// One character of a Morse alphabet: how it is written (lowercase; a
// procedural sign in angle brackets, "<ar>") and its code.
struct MorseCharacter {
  std::string_view text;
  std::string_view code;
};

// A table of Morse characters, passed around as a value: which words it can
// spell, their codes, and which character a code reads as. Two characters
// may share a code ("+" and "<ar>"); a code reads as the first listed.
class Alphabet {
 public:
  // The 26 lowercase letters a..z, in letter order.
  static const Alphabet& letters();
  // The whole international code: the letters, the digits 0..9, the usual
  // punctuation and the procedural signs (<ar>, <sk>, <bt>, <kn>, <as>,
  // <bk>, <cl>, <sn>, <ve>, <sos>, <hh>).
  static const Alphabet& international();

  explicit Alphabet(std::vector<MorseCharacter> characters);

  std::span<const MorseCharacter> characters() const { return characters_; }
  std::size_t longestCode() const { return longestCode_; }

  // Appends the code of `word` to `code`, its characters' codes run
  // together, letters and procedural signs taken case-insensitively; when
  // given, the offsets in that code where its characters after the first
  // start go to `starts`. False, with both unchanged, when some part of
  // `word` is no character of the alphabet (or `word` is empty).
  bool appendCode(std::string_view word, std::string& code, std::vector<std::uint32_t>* starts = nullptr) const;

  // True for a word made of one or more characters of the alphabet, written
  // as the alphabet writes them (lowercase): the words a decoder can spell.
  bool spells(std::string_view word) const;

  // The character at the start of `text` (case-insensitively), or null.
  const MorseCharacter* characterAt(std::string_view text) const;
  // The character `code` reads as, or null.
  const MorseCharacter* characterOf(std::string_view code) const;

  // When the characters of `word` spell exactly `code`, appends to `starts`
  // where its characters after the first start in the code and returns
  // true; otherwise leaves `starts` as it was and returns false.
  bool characterStartsOf(std::string_view word, std::string_view code, std::vector<std::uint32_t>& starts) const;

 private:
  std::vector<MorseCharacter> characters_;
  std::size_t longestCode_ = 0;
  std::vector<std::uint8_t> bySingleByte_;  // byte -> 1 + index of its character, 0 for none
};

// The letters alphabet's appendCode, for code that speaks only a..z.
bool appendWordCode(std::string_view word, std::string& code);
// The letters alphabet's characterStartsOf.
bool letterStartsOf(std::string_view word, std::string_view code, std::vector<std::uint32_t>& starts);
// The letters alphabet's spells: one or more of the lowercase letters a..z.
bool isPlainWord(std::string_view word);
