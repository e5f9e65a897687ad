#pragma once

// What --all writes of a band's lines of copy (the lines, or with --spots
// the spots they give, on the air's frequencies with --dial) and what
// --serve hands its clients, as the options ask.

#include <optional>
#include <string>
#include <vector>

#include "arguments.hpp"
#include "audio_source.hpp"
#include "radio_tuning.hpp"
#include "spot_lines.hpp"
#include "spot_picker.hpp"
#include "spot_server.hpp"
#include "station_lines.hpp"

struct BandSettings {
  std::optional<RadioTuning> tuning;
  bool spots = false;
  SpotStyle style;
  SpotRules rules;
  std::optional<ServerSettings> serve;
  std::optional<RawFormat> iq;  // the I/Q stream's rate and encoding
};

// The band options (--spots, --format, --dial, --sideband, --pitch,
// --spotter, --respot, --heard, --start, --serve, --iq, --rate, --center); nothing, with what is
// wrong said, when one is badly given.
std::optional<BandSettings> readBandSettings(const Options& options);

// A band's lines of copy made into what is written and served.
class BandOutput {
 public:
  // `server` (may be null) is handed every spot as a cluster line.
  BandOutput(const BandSettings& settings, SpotServer* server);

  // The text to write for `lines`, given in the order they were heard.
  std::vector<std::string> take(std::vector<CopyLine> lines);

 private:
  BandSettings settings_;
  SpotServer* server_;
  SpotPicker picker_;
};
