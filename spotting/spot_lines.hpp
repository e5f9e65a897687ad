#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "spot.hpp"

// A spot as one line of text, newline included. `utc` is the spot's time,
// seconds since 1970 (UTC); `radio` says its frequency is on the air (written
// in kHz) rather than in the audio (in Hz).

// "    0.1 s   703 Hz  K1ABC       22 wpm  18 dB": when its line began, the
// frequency, the callsign, the speed, the signal-to-noise ratio.
std::string plainSpotLine(const Spot& spot, bool radio);

// The DX-cluster line skimmer servers send, the spotter's call ending in
// "-#", the frequency in kHz to 0.1 (the audio's, without the radio's
// tuning), the comment with mode, SNR, speed and type, the time (HHMMZ):
// "DX de N0CALL-#:   14025.3  K1ABC        CW 19 dB 18 WPM CQ            1234Z".
std::string clusterSpotLine(const Spot& spot, std::string_view spotter, std::int64_t utc);

// One JSON object: time (ISO 8601, UTC), seconds into the sound, frequency_khz
// (as the cluster line's, to 0.01), call, snr_db, wpm, type, and the line of copy.
std::string jsonSpotLine(const Spot& spot, std::int64_t utc);

// How a program writes its spots.
struct SpotStyle {
  enum class Format { plain, cluster, json };
  Format format = Format::plain;
  bool radio = false;              // frequencies are on the air
  std::string spotter = "NOCALL";  // for cluster lines
  std::int64_t startUtc = 0;       // when the sound began, seconds since 1970 (UTC)
};

// `spot` as `style` writes it.
std::string spotLine(const Spot& spot, const SpotStyle& style);
