#pragma once

#include <optional>

#include "recording.hpp"

// The keyed tone of a recording.
struct Tone {
  double frequency;  // Hz
  double strength;   // its power over the median power of the band searched (a ratio)
};

// The strongest steady tone between 100 Hz and 4 kHz (below half the
// sample rate), from the power spectrum averaged over the whole recording
// (FFTW), to a few Hz; nothing when no frequency stands out of the band's
// noise by kLeastToneStrength.
std::optional<Tone> findTone(const Recording& recording);

constexpr double kLeastToneStrength = 8.0;

// True when the recording holds nothing but (near) silence.
bool isSilent(const Recording& recording);
