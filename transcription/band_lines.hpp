#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "alphabet.hpp"
#include "copy_writer.hpp"
#include "live_skimmer.hpp"
#include "speller.hpp"

// The lines of copy of a live skimmer's channels: each channel's copy is
// written as CopyWriter writes it and given as a line, tagged with when it
// began, the channel's frequency, speed and signal-to-noise ratio, once
// the station falls quiet for kLineEndsAfterQuietMs, once a word ends past
// kLongestLine characters, or when the channel closes. With `spots`, a
// line per callsign-shaped token instead, once per channel.
class BandLines {
 public:
  BandLines(const Speller* speller, bool spots, double msSeconds);

  // The symbols settled, the channels closed and the open channels' state;
  // the lines they complete.
  std::vector<std::string> update(const std::vector<ChannelSymbol>& heard, const std::vector<std::size_t>& closed,
                                  const std::vector<ChannelState>& open);
  // The end of the sound: every line still open.
  std::vector<std::string> finish(const std::vector<ChannelSymbol>& heard, const std::vector<ChannelState>& open);
  // True once some station's symbols came.
  bool heardAny() const { return heardAny_; }

 private:
  struct Station {
    explicit Station(const Speller* speller) : copy(Alphabet::international(), speller) {}
    CopyWriter copy;
    std::string line;
    std::size_t lineStartMs = 0;
    std::size_t runStartMs = 0;  // where the symbols not yet written begin
    bool runOpen = false;        // some symbols are not yet written
    ChannelState state{};
    std::vector<std::string> spotted;
  };

  // Text the copy wrote (maybe starting with the blank that ends a word),
  // of the symbols from the station's runStartMs on.
  void add(Station& station, const std::string& text, std::vector<std::string>& lines);
  void endLine(Station& station, std::vector<std::string>& lines);
  void spot(Station& station, const std::string& token, std::vector<std::string>& lines);

  const Speller* speller_;
  bool spots_;
  double msSeconds_;
  std::map<std::size_t, Station> stations_;
  bool heardAny_ = false;
};

// Chosen, not tuned: a pause longer than any word gap down to 5 wpm, and a
// line that fits a terminal with its tag.
inline constexpr std::size_t kLineEndsAfterQuietMs = 2000;
inline constexpr std::size_t kLongestLine = 64;
