#pragma once

#include <complex>
#include <span>
#include <cstddef>
#include <vector>

// The level of the tone once per millisecond: its amplitude averaged over
// `span` ms, from the tone's I/Q sums of each millisecond (`hop` samples
// each): a moving sum, linear in the length.
std::vector<float> levelOf(std::span<const std::complex<float>> sums, std::size_t span, std::size_t hop);

// How far around each moment the levels set its threshold (ms) when the
// speed is not yet known.
constexpr std::size_t kLevelReach = 2000;

// How many times the level of a stretch's tone (its 90th percentile) must
// stand above its noise floor (10th percentile) to hold a tone. Hiss alone
// gives about 4.7 (the ratio of a Rayleigh law's percentiles); a keyed
// tone at -9 dB in 2.4 kHz still about 8. Set on bench/radio.py's hiss
// and fading development recordings.
constexpr float kToneOverNoise = 6.5f;

// When the key was down: the first mark's start, then alternately the
// length of a mark and of the space after it, in milliseconds (the last
// entry is a mark).
struct Keying {
  std::size_t start = 0;  // ms
  std::vector<double> lengths;  // mark, space, mark, ..., mark (ms)
  std::size_t marks() const { return (lengths.size() + 1) / 2; }
  double mark(std::size_t i) const { return lengths[2 * i]; }
  double spaceAfter(std::size_t i) const { return lengths[2 * i + 1]; }
};

// A mark heard: when it starts and ends (ms).
struct MarkSpan {
  double start = 0, end = 0;
};
// The marks of a keying.
std::vector<MarkSpan> markSpans(const Keying& keying);

// The keying behind `level`. The threshold follows the level: midway
// between the tone's level and the noise floor around each moment (their
// 90th and 10th percentiles within `reach` ms), with some hysteresis. Only
// where the two stand apart by kToneOverNoise is a tone near; elsewhere
// (hiss, silence, a squelched receiver) the threshold of the stretches
// that hold a tone holds, so noise of any length cannot pull it down.
// Empty when no stretch holds a tone.
Keying keyingOf(const std::vector<float>& level, std::size_t reach = kLevelReach);

// `keying` without marks or spaces shorter than `shortest` ms: a short mark
// joins the spaces around it, a short space the marks around it.
Keying withoutGlitches(const Keying& keying, double shortest);
