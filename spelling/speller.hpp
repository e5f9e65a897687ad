#pragma once

#include <cstddef>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "callsign_model.hpp"
#include "character_model.hpp"
#include "code_trie.hpp"
#include "gap_evidence.hpp"

// How stretches of a signal are spelled as tokens no word list holds.
struct SpellingSettings {
  // The longest stretch of the signal one spelled token covers: a long
  // callsign with a suffix ("k1abc/qrp", 35 symbols) or a twelve-letter name.
  std::size_t longestSymbols = 40;
  // The spellings kept at each symbol of the stretch, best first (the
  // character model's histories that reach there); 0 keeps them all.
  std::size_t spellingsPerPosition = 16;
  // What a spelled token pays for each boundary inside it where it is in
  // doubt whether a gap is there (GapEvidence::gapInDoubt: a recording's
  // soft evidence): there the best of many ways to spell it is taken,
  // which makes it look likelier than it is.
  // Set by tune_sentences --open --doubtful-gap (bench/tuning_notes.md).
  float doubtfulGapCost = 0.5f;
  // The same where nothing is known of any gap (a gapless copy). Set by
  // tune_sentences --open --copy gapless --unknown-gap (bench/tuning_notes.md).
  float unknownGapCost = 0.1f;
  // A spelled token is read three ways, and scores the likeliest: spelled
  // by the character model; as one of the speller's listed words (the
  // on-air abbreviations), each with listedShare over their number; as a
  // callsign, with callsignShare times the callsign model's probability.
  // The character model alone learns a listed word as one token among a
  // hundred thousand, and cannot count a callsign's parts; a heavier
  // weight there skews every spelling.
  // listedShare reads "de" apart from the callsign beside it ("qrz? de
  // la2t", not "qrz? dela2t"); callsignShare counts a callsign's parts
  // ("tu pa4t", not "tupa4t"; "cq de m2ogk", not "cq de m2og k"). Set
  // together by tune_sentences --open --listed-share --callsign-share
  // (bench/tuning_notes.md).
  float listedShare = 0.6f;
  float callsignShare = 0.3f;
};

// The best spelling of each stretch that starts at one position: for every
// end, the likeliest way to read the symbols as characters (by the
// character model and the gaps known there), and its score.
class SpellingTable {
 public:
  // The score of [begin, end) spelled as one token: the log probability of
  // its likeliest reading (see SpellingSettings::listedShare), plus that of
  // the gaps it needs (none inside a character, a letter gap between two, a
  // word gap where it ends); minus infinity where it cannot be spelled.
  float score(std::size_t end) const;
  // Its spelling; empty where it cannot be spelled.
  std::string text(std::size_t end) const;
  std::size_t begin() const { return begin_; }
  // The last end the table reaches.
  std::size_t lastEnd() const { return begin_ + endings_.size() - 1; }

 private:
  friend class Speller;
  struct Entry {
    CharacterModel::State state;
    float score;          // of the characters so far and their gaps
    std::uint32_t from;   // offset of the entry before (its position in byOffset_[...] below)
    std::uint32_t fromIndex;
    CharacterModel::Symbol symbol;
  };
  struct Ending {
    float score = -std::numeric_limits<float>::infinity();
    std::uint32_t index = 0;  // the entry it ends
    std::int32_t written = -1;  // else its text's index in written_ (a listed word, a callsign)
  };
  std::size_t begin_ = 0;
  const Alphabet* alphabet_ = nullptr;
  std::vector<std::vector<Entry>> byOffset_;  // entries ending `offset` symbols after begin
  std::vector<Ending> endings_;               // by offset
  std::vector<std::string> written_;
  std::vector<float> inDoubt_;  // by offset: what the boundaries in doubt inside the stretch cost
};

// Spells stretches of a signal by a character model.
class Speller {
 public:
  // The model must outlive the speller. `listed`: words a spelled token
  // is often (see SpellingSettings::listedShare); those the model's
  // alphabet does not spell are left out, and so is a second of the same.
  // `callsigns`: examples the callsign model learns from.
  Speller(const CharacterModel& model, SpellingSettings settings, const std::vector<std::string_view>& listed = {},
          const std::vector<std::string>& callsigns = {});

  const SpellingSettings& settings() const { return settings_; }
  const CharacterModel& model() const { return model_; }

  // ln P of `token` as a spelled token whose spelling the character model
  // gives `spellingLogProb`: that, or what its reading as a listed word or
  // as a callsign gives, whichever is more.
  double tokenLogProb(std::string_view token, double spellingLogProb) const;

  // The best spellings of the stretches of `morse` from `begin`, up to
  // settings().longestSymbols symbols long (fewer at the end of the
  // signal). `gaps` (null: nothing known) covers the whole signal. Fills
  // `table`, reusing its memory.
  // With `wholeSignal` (no symbol will follow `morse`), a stretch whose
  // every boundary is sure (sureGapOf) runs on past the longest over no
  // gap and sure letter gaps, read as it is written: its runs between gaps
  // each a character, as long as they are, up to the first boundary where
  // a word gap may be. Such a stretch starts only where a word gap may be,
  // so the stretches read this way do not overlap, and reading them costs
  // time in the signal's length, not its square.
  void spellFrom(std::string_view morse, std::size_t begin, const GapEvidence* gaps, SpellingTable& table,
                 bool wholeSignal = false) const;

 private:
  // What a spelled token pays for `boundary` inside it (`gaps` null: nothing known).
  float boundaryInDoubtCost(const GapEvidence* gaps, std::size_t boundary) const;
  // A text with its code.
  struct Coded {
    std::string text;
    std::string code;
    std::vector<std::uint32_t> letterStarts;  // GapEvidence::wordCost's
    double logProb;
  };

  void indexCharacters();
  void listWords(const std::vector<std::string_view>& listed);
  void codeCallsignParts();
  // `text` with its code and `logProb`, or nothing when the alphabet does not spell it.
  std::optional<Coded> coded(std::string_view text, double logProb) const;
  // Lays each listed word whose code starts the table's stretch, where it
  // beats the spelling there.
  void layListedWords(std::string_view morse, const GapEvidence* gaps, SpellingTable& table) const;
  // Lays the best callsign reading of each stretch, where it beats the spelling there.
  void layCallsigns(std::string_view morse, const GapEvidence* gaps, SpellingTable& table) const;
  // Lays the literal readings of the stretch from the table's begin that
  // run past the longest (see spellFrom's `wholeSignal`).
  void layLiteralPastLongest(std::string_view morse, const GapEvidence& gaps, SpellingTable& table) const;
  // Sets the table's ending `offset` to `text` with `score` when that is better.
  static void layWritten(SpellingTable& table, std::size_t offset, float score, const std::string& text);

  const CharacterModel& model_;
  SpellingSettings settings_;
  CodeTrie codes_;  // the codes of the characters, each read as its alphabet reads it
  std::vector<CharacterModel::Symbol> symbolAt_;  // by node of codes_
  std::vector<Coded> listed_;  // logProb: listedShare's part
  CallsignModel callsigns_;
  std::vector<Coded> heads_;  // callsigns_'s, with callsignShare's part
  std::vector<double> newHeadLogProb_;  // callsigns_'s, by prefix length, with callsignShare's part
  std::vector<Coded> marks_;  // callsigns_'s with their "/", none first
  std::vector<CallsignCharacter> callsignCharacter_;  // by symbol
};
