#pragma once

#include <optional>

#include "recording.hpp"

// The keyed tone of a recording.
struct Tone {
  double frequency;  // Hz
  double strength;   // its power over the median power of the band searched (a ratio)
};

// How far a tone's power must stand above the median of the band (100 Hz
// to 4 kHz) to count as one: hiss alone stays below it.
constexpr double kLeastToneStrength = 8.0;

// The strongest steady tone between 100 Hz and 4 kHz (below half the
// sample rate), from the power spectrum averaged over the whole recording,
// to a few Hz; nothing when no frequency stands out of the band's noise by
// kLeastToneStrength.
std::optional<Tone> findTone(const Recording& recording);

// The level (of full scale) under which sound is silence: digital silence,
// under the least step of 16-bit samples.
constexpr double kSilenceLevel = 1e-5;

// True when `energy` over `samples` samples is (near) silence: its RMS
// under kSilenceLevel.
bool isSilent(double energy, double samples);
