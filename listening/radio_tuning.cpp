/*
 * Maps a heard tone's audio frequency to its frequency on the air, and turns sideband names into
 * sidebands.
 */
#include "radio_tuning.hpp"

double RadioTuning::onAirHz(double audioHz) const {
  switch (sideband) {
    case Sideband::lsb: return dialHz - audioHz;
    // For example, dial 7030000, tone 650 and pitch 600 give 7030050.
    case Sideband::cw: return dialHz + audioHz - pitchHz;
    case Sideband::usb: break;
  }
  return dialHz + audioHz;
}

std::optional<RadioTuning::Sideband> sidebandNamed(std::string_view name) {
  if (name == "usb") return RadioTuning::Sideband::usb;
  if (name == "lsb") return RadioTuning::Sideband::lsb;
  if (name == "cw") return RadioTuning::Sideband::cw;
  return std::nullopt;
}
