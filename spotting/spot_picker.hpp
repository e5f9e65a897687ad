#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "spot.hpp"

// When a callsign heard is worth a spot.
struct SpotRules {
  // A callsign is spotted again at the same frequency only this long after.
  double respotSeconds = 600;
  // Heard this many times at one frequency, a callsign is spotted; sent
  // right after CQ, DE or TEST, at once.
  std::size_t timesHeard = 2;
  // Callsigns within this of each other count as at one frequency.
  double sameFrequencyHz = 500;
};

// A line of copy as the spot picker reads it.
struct HeardLine {
  double seconds = 0;
  double frequency = 0;
  double wordsPerMinute = 0;
  double snrDecibels = 0;
  std::string text;  // words separated by blanks, uppercase
};

// Picks the spots of a band's lines of copy, given in the order they were
// heard. A spot is the station sending: a callsign (sentCallsign's) that is
// not the one called (followed by DE), sent in context (after CQ or TEST,
// or after a DE that follows a call, CQ, TEST, QRZ or VVV or begins the
// line)
// or heard often enough, at most once per SpotRules::respotSeconds at one
// frequency.
class SpotPicker {
 public:
  explicit SpotPicker(SpotRules rules = {}) : rules_(rules) {}

  // The spots `line` gives.
  std::vector<Spot> pick(const HeardLine& line);

 private:
  // A callsign's record at one frequency.
  struct Heard {
    std::string call;
    double frequency = 0;
    std::size_t times = 0;
    double lastHeard = 0;
    double lastSpotted = -1;
  };
  Heard& recordOf(const std::string& call, double frequency);

  SpotRules rules_;
  std::vector<Heard> heard_;
};
