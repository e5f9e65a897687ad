#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "alphabet.hpp"
#include "copy_writer.hpp"
#include "mark_settler.hpp"
#include "skimmer.hpp"
#include "speller.hpp"

// What a line of copy is tagged with: the station's frequency, speed and
// signal-to-noise ratio.
struct StationTag {
  double frequency = 0;  // Hz
  double wordsPerMinute = 0;
  double snrDecibels = 0;
};

// A line of a station's copy: when it began (seconds), the station's tag,
// the text.
struct CopyLine {
  double seconds = 0;
  StationTag tag;
  std::string text;
};

// "     0.1 s   703 Hz  22 wpm  18 dB  CQ CQ DE K1ABC K" and a newline;
// with `radio`, the tag's frequency is on the air and written in kHz.
std::string copyLineText(const CopyLine& line, bool radio);

// One station's copy in lines, told what was heard as it comes: each
// symbol, the quiet after the last one, the end. The copy is written as
// CopyWriter writes it; a line is given, tagged with when it began, once
// the station falls quiet for kLineEndsAfterQuietMs, once a word ends past
// kLongestLine characters, or at the end.
class StationLines {
 public:
  // `msSeconds`: the length of the events' millisecond in seconds.
  StationLines(const Speller* speller, double msSeconds);

  // The tag of the lines given from now on.
  void tag(const StationTag& tag) { tag_ = tag; }
  // Another sender from the next symbol on: the line so far ends, and the
  // lines given from now on carry `tag`.
  void nextSender(const StationTag& tag, std::vector<CopyLine>& lines);
  // A symbol heard; the lines it completes are appended to `lines`.
  void symbol(const HeardSymbol& symbol, std::vector<CopyLine>& lines);
  // `quietMs` of quiet after the last symbol, at `dotMs` a dot, for a
  // sender whose word ends after `wordEndsAfterMs` of it (0 where unknown).
  void quiet(std::size_t quietMs, double dotMs, double wordEndsAfterMs, std::vector<CopyLine>& lines);
  // The end: the rest of the copy.
  void finish(std::vector<CopyLine>& lines);
  bool heardAny() const { return heardAny_; }

 private:
  // Text the copy wrote (maybe starting with the blank that ends a word),
  // of the symbols from runStartMs_ on.
  void add(const std::string& text, std::vector<CopyLine>& lines);
  void endLine(std::vector<CopyLine>& lines);

  CopyWriter copy_;
  double msSeconds_;
  StationTag tag_;
  std::string line_;
  std::size_t lineStartMs_ = 0;
  std::size_t runStartMs_ = 0;  // where the symbols not yet written begin
  bool runOpen_ = false;        // some symbols are not yet written
  bool heardAny_ = false;
};

// The lines of a station a whole recording's skimmer read: its symbols and
// the quiet after each told to StationLines as they came, so a file's
// copy breaks where the live copy would. Where senders keyed in turn
// (Heard::senders), each one's copy starts a line tagged with its speed,
// and its quiets are told at its own speed.
std::vector<CopyLine> linesOfStation(const Station& station, const Speller* speller, double msSeconds);

// Chosen, not tuned: a pause longer than any word gap down to 5 wpm, and a
// line that fits a terminal with its tag.
inline constexpr std::size_t kLineEndsAfterQuietMs = 2000;
inline constexpr std::size_t kLongestLine = 64;
