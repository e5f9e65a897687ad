#pragma once

#include <complex>
#include <cstddef>
#include <span>
#include <vector>

#include "channels.hpp"

// A keyed station's edges as heard on a neighbour's channel. A tone keyed
// on and off spreads its edges (key clicks) far wider than its marks: an
// ebook2cw station's edges reach a channel 60 Hz away only 14 dB down,
// through the channel's low-pass, where its marks' steady tone lies 79 dB
// down. So a station 15 dB over its neighbour 60 Hz away keys a click into
// the neighbour's channel at each of its edges, as loud as the neighbour
// itself, and the neighbour reads its keying as the stronger one's (an
// echo) or as 60 wpm of clicks.
//
// Each click is the channel's low-pass answer to a step of the stronger
// tone at its offset: its shape follows from the filter and the offset,
// its size from the stronger tone's amplitude. Its phase depends on where
// within a millisecond the edge fell (a millisecond moves a click 60 Hz
// off by a third of a turn), and a keyer's shaped edges make it smaller
// than a step's, so each click is fitted on the channel itself, no larger
// than its known size.

// The channel's answer to a unit step of a tone `offsetHz` off its mixer,
// through a ChannelFilter of `taps` (aligned with its input), one sum a
// millisecond: each sum the filter over the share of each millisecond
// after the edge, turned by the tone at that millisecond's time.
class StepAnswers {
 public:
  StepAnswers(const std::vector<double>& taps, double offsetHz);
  // The answer to a step at `edge` (ms) over the sums [first, first + length).
  std::vector<std::complex<float>> answer(double edge, std::ptrdiff_t first, std::size_t length) const;

 private:
  const std::vector<double>& taps_;
  double turn_;  // radians a millisecond
  std::vector<std::complex<double>> prefix_;  // of taps[j] turned by -j, j from -half on
};

// A station's keying, as it is cancelled from another channel.
struct KeyedTone {
  double frequencyHz = 0;          // its tone's frequency
  std::vector<MarkSpan> marks;     // when its key was down (ms), in order
  std::vector<double> amplitudes;  // each mark's amplitude, in a channel's sums
};

// The median of the tone's mark amplitudes (0 with none).
double medianAmplitude(const KeyedTone& tone);

// The station's tone, read from its own channel: `sums` its filtered sums
// (one a millisecond) mixed at `channelHz` and turned by `offsetHz` onto its
// tone, and `marks` its keying. Each edge is moved to where the sums cross
// half the mark's amplitude, within kEdgeSearchMs.
KeyedTone keyedToneOf(const std::vector<std::complex<float>>& sums, double channelHz, double offsetHz,
                      const std::vector<MarkSpan>& marks);
// A recording's whole reading put an ebook2cw station's mark ends up to 7
// ms after the sums' half-amplitude crossing (bench/close_pairs.py dev,
// seed 7, its fourth pair: a dot's end read at 16,149 ms, crossing at
// 16,142.3). Sought within 4 ms, such edges stayed where they were read,
// and their clicks were left at a sixth of the weaker station's amplitude
// where the live reading, its edges found, left none; the weaker's SNR
// read 5 dB low. The edge of the same kind of the next mark lies two dots
// on at least (68 ms at 35 wpm).
inline constexpr double kEdgeSearchMs = 10;

// Takes `tone`'s edge clicks out of `filtered`: a channel's sums mixed at
// `channelHz`, one a millisecond, through a ChannelFilter of `taps`
// (aligned with its input). Each click's shape is known, and it is fitted
// by least squares, no larger than its known size; the fits are made
// kClickSweeps times over, as neighbouring edges' clicks overlap. The
// tone's marks are in ms of `filtered`.
void cancelEdgeClicks(std::span<std::complex<float>> filtered, double channelHz, const KeyedTone& tone,
                      const std::vector<double>& taps);
inline constexpr int kClickSweeps = 2;

// A stronger station's clicks are taken out of channels this near (Hz).
// Set by bench/close_pairs.py dev (the sets its header lists: 16 pairs
// each, the weaker at 0 to 6 dB, the stronger at 12 to 20): pairs 75-100 Hz
// apart read 26.2% of the weaker's characters wrong as they were, 2.0% so;
// pairs 90-140 Hz apart 0.0% as they were, 0.0% with a reach of 100 Hz,
// 0.5% with 120; and pairs 140-200 Hz apart, the weaker at -9 to -5 dB,
// 25.5% as they were, 28.5% with a reach of 200 Hz.
inline constexpr double kClickReachHz = 100;

// Of the `stations` (a null one is none), those louder than `loudness` (a
// medianAmplitude) whose tone lies within kClickReachHz of `channelHz`:
// the stations whose clicks are taken out of that channel.
std::vector<const KeyedTone*> louderNear(std::span<const KeyedTone* const> stations, double loudness,
                                         double channelHz);
