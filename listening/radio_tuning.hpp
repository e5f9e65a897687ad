#pragma once

#include <optional>
#include <string>
#include <string_view>

// How the radio the audio came from was tuned, so a tone's audio frequency
// can be told as the frequency on the air.
struct RadioTuning {
  // usb and lsb: the dial shows the suppressed carrier, and a tone lies
  // above it or below it by its audio frequency. cw: the dial shows the
  // frequency of a signal heard at the radio's pitch (its CW offset), the
  // tone's offset from the pitch added as in usb.
  enum class Sideband { usb, lsb, cw };

  double dialHz = 0;
  Sideband sideband = Sideband::usb;
  double pitchHz = 600;

  // The frequency on the air of a tone heard at `audioHz`.
  double onAirHz(double audioHz) const;
};

// "usb", "lsb" or "cw" as a sideband; nothing for anything else.
std::optional<RadioTuning::Sideband> sidebandNamed(std::string_view name);
