#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "live_skimmer.hpp"
#include "speller.hpp"
#include "station_lines.hpp"

// The lines of copy of a live skimmer's channels, each channel's as
// StationLines gives them, tagged with the channel's frequency, speed and
// signal-to-noise ratio; a channel's last line when it closes.
class BandLines {
 public:
  BandLines(const Speller* speller, double msSeconds);

  // The symbols settled, the channels closed and the open channels' state;
  // the lines they complete.
  std::vector<CopyLine> update(const std::vector<ChannelSymbol>& heard, const std::vector<std::size_t>& closed,
                              const std::vector<ChannelState>& open);
  // The end of the sound: every line still open, by frequency.
  std::vector<CopyLine> finish(const std::vector<ChannelSymbol>& heard, const std::vector<ChannelState>& open);
  // True once some station's symbols came.
  bool heardAny() const { return heardAny_; }

 private:
  struct Station {
    StationLines lines;
    double frequency = 0;
    std::size_t sendersTaken = 0;
  };
  Station& stationOf(std::size_t id);

  const Speller* speller_;
  double msSeconds_;
  std::map<std::size_t, Station> stations_;
  bool heardAny_ = false;
};
