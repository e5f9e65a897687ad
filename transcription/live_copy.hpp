#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "copy_writer.hpp"
#include "language_model.hpp"
#include "mark_settler.hpp"
#include "speller.hpp"
#include "timing.hpp"
#include "vocabulary.hpp"
#include "word_reviser.hpp"

// With --revise, a word is written once this much settled sound follows
// it: later symbols may still change it until then (chosen, not tuned:
// two or three words at 20 wpm, the reach of a trigram model's context).
inline constexpr std::size_t kReviseWindowMs = 3000;

// How the sound stands since the last symbol: how much of it is settled
// and where the last mark ended (ms from the start), the dot length (ms; 0
// before it is known) and the quiet that ends a word for the sender (ms,
// Heard::wordEndsAfterSeconds; 0 where unknown).
struct SoundSettled {
  std::size_t settledMs = 0;
  std::size_t lastMarkEndMs = 0;
  double dotMs = 0;
  double wordEndsAfterMs = 0;
};

// A live copy, told what was heard as it comes: what each symbol heard
// writes, what the sound settled so far writes, and the rest at the end.
class LiveCopy {
 public:
  virtual ~LiveCopy() = default;
  virtual std::string symbol(const HeardSymbol& symbol) = 0;
  virtual std::string settled(const SoundSettled& sound) = 0;
  virtual std::string finish() = 0;
  virtual bool wroteAny() const = 0;
};

// Each character as heard (CopyWriter).
class CharacterCopy final : public LiveCopy {
 public:
  explicit CharacterCopy(const Speller* speller);
  std::string symbol(const HeardSymbol& symbol) override;
  // A character once the silence after it is long enough.
  std::string settled(const SoundSettled& sound) override;
  std::string finish() override;
  bool wroteAny() const override;

 private:
  CopyWriter copy_;
};

// --revise: the words the model judges most likely, each written once
// kReviseWindowMs of settled sound follow it; symbols no words spell are
// written as CharacterCopy writes them. The model, its vocabulary and the
// speller must outlive it.
class RevisedCopy final : public LiveCopy {
 public:
  RevisedCopy(const Vocabulary& vocabulary, const LanguageModel& model, const Speller* speller,
              const ScoringSettings& scoring);
  std::string symbol(const HeardSymbol& symbol) override;
  // The words the sound settled so far settles.
  std::string settled(const SoundSettled& sound) override;
  std::string finish() override;
  bool wroteAny() const override;

 private:
  // The best reading of the pending symbols, held firmly to what is sure
  // where it can be, else softly.
  std::vector<RevisedWord> revised() const;
  std::string commit(std::size_t count);
  std::string giveUp();
  void drop(std::size_t symbols);

  WordReviser reviser_;
  const Speller* speller_;
  ScoringSettings scoring_;
  Heard pending_;                  // the symbols after the committed words
  std::vector<std::size_t> ends_;  // when each ended (ms)
  std::vector<RevisedWord> words_;
  bool searched_ = false;
  bool wroteAny_ = false;
};
