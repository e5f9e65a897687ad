#pragma once

#include <complex>
#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "keying_model.hpp"

// A machine keys every element and gap a whole number of its units long,
// so every mark of a transmission starts on one grid: startMs + k·unitMs.
// (A keyer's weighting moves where marks end, not where they start.)
struct KeyingGrid {
  double startMs = 0, unitMs = 0;
};

// The grid the mark starts `startsMs` (in order) lie on, its unit within
// kGridUnitReach of `unitMs`; none where they line up less than
// kLeastGridCoherence (the size of their mean phasor over the unit), or
// where there are fewer than kLeastGridMarks. Chosen on bench/limit.py
// dev and bench/key_text's hand keying: ebook2cw's and unixcw's starts
// line up 0.74 to 0.92 at -11 dB (0.56 to 0.78 at -12), a hand's with
// 10% jitter 0.28 to 0.40 over 124 marks, up to 0.70 over 32, and once
// 0.78 over 24.
std::optional<KeyingGrid> gridOf(const std::vector<double>& startsMs, double unitMs);
constexpr double kGridUnitReach = 0.1;
constexpr std::size_t kLeastGridMarks = 32;
constexpr double kLeastGridCoherence = 0.75;

// What the sound holds at the tone, by block of `blockMs`: the noise's σ²
// of one millisecond's sum and the tone's amplitude A in it.
struct ToneAt {
  std::span<const float> noise, amplitude;
  std::size_t blockMs;
};

// The likeliest keying of the tone's sums `sums` (one a millisecond) from
// `fromMs` to `toMs` that spells characters of the code on `grid`: each
// unit a step, marks of one and three units, spaces inside letters of one,
// gaps between letters and words of the sender's own lengths (learnt on
// the grid, from `laws` at dots of `dotMs`), each kind with `laws`' shares.
// The path's segments are in milliseconds from `fromMs` (a quiet before
// the grid's first whole unit and after its last included), their kinds set.
KeyingPath griddedKeying(std::span<const std::complex<float>> sums, std::size_t fromMs, std::size_t toMs,
                         const KeyingGrid& grid, const ToneAt& tone, const KeyingPriors& laws, double dotMs);
// The spread of the laws on the grid (of the log length): a dash a unit
// short costs 8 nats (log 2/3 is 4 spreads), a unit long 4, a dot for a
// dash 24. Chosen with the machines' exact timing in mind; wider spreads
// for the gaps between words read worse (bench/limit.py dev, README 12b).
constexpr double kGridLawSpread = 0.1;
