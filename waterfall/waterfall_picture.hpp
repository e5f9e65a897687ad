#pragma once

#include <optional>
#include <string>
#include <vector>

#include "radio_tuning.hpp"
#include "spectrogram.hpp"

// What was read of one station, placed in time and frequency.
struct Trace {
  double frequency = 0;  // Hz
  struct Span {
    double from, to;  // seconds
  };
  std::vector<Span> marks;  // the marks as read
  struct Text {
    double seconds;    // where the marks it was read from begin
    std::string text;
  };
  std::vector<Text> copy;
};

// A PNG picture, or why it could not be made.
struct Picture {
  std::string png;
  std::string error;  // empty when `png` holds the picture
};

// Draws `spectrogram` as a waterfall (cairo): time from left to right, a
// pixel per column; frequency upwards, its pixelsPerBin() to a bin; power in
// colour, from the picture's noise floor (its median) to its strongest.
// Each trace's marks as read are drawn as red bars over its tone, its copy
// written just above them; axes give seconds and Hz (with `tuning`, the
// frequencies on the air in kHz).
Picture drawWaterfall(const Spectrogram& spectrogram, const std::vector<Trace>& traces,
                      const std::optional<RadioTuning>& tuning = std::nullopt);
