#pragma once

#include <cstddef>
#include <vector>

#include "progress.hpp"
#include "recording.hpp"

// The level of the tone through a recording: its amplitude at `frequency`,
// averaged over `window` seconds, once per millisecond (I/Q mixing and a
// moving sum, linear in the samples).
std::vector<float> toneLevel(const Recording& recording, double frequency, double window,
                             const ProgressReport& progress = {});

// When the key was down: the first mark's start, then alternately the
// length of a mark and of the space after it, in milliseconds (the last
// entry is a mark). The threshold follows the level: midway between the
// tone's level and the noise floor around each moment (their 90th and
// 10th percentiles within two seconds), with some hysteresis; where no tone
// is near, the whole recording's threshold holds. Empty when nothing rises
// above the noise.
struct Keying {
  std::size_t start = 0;  // ms
  std::vector<double> lengths;  // mark, space, mark, ..., mark (ms)
  std::size_t marks() const { return (lengths.size() + 1) / 2; }
  double mark(std::size_t i) const { return lengths[2 * i]; }
  double spaceAfter(std::size_t i) const { return lengths[2 * i + 1]; }
};
Keying keyingOf(const std::vector<float>& level);

// `keying` without marks or spaces shorter than `shortest` ms: a short mark
// joins the spaces around it, a short space the marks around it.
Keying withoutGlitches(const Keying& keying, double shortest);
