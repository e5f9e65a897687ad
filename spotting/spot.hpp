#pragma once

#include <string>

// What kind of sending a station was spotted in, as skimmer networks tell
// them: calling CQ (or in a contest), in a contact or otherwise, a beacon, or
// one of the NCDXF/IARU beacons.
enum class SpotType { cq, dx, beacon, ncdxfBeacon };

// A station heard sending its callsign.
struct Spot {
  double seconds = 0;      // when the line it was heard in began
  double frequency = 0;    // Hz: on the air where the radio's tuning is known, else in the audio
  std::string call;        // uppercase, "EA5/OK1FRJ" whole
  double wordsPerMinute = 0;
  double snrDecibels = 0;
  SpotType type = SpotType::dx;
  std::string line;        // the line of copy it was heard in
};

// "CQ", "DX", "BEACON" or "NCDXF B".
const char* spotTypeName(SpotType type);
