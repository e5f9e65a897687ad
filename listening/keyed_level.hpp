#pragma once

#include <complex>
#include <cstddef>
#include <optional>
#include <span>

// A station's signal-to-noise ratio read along its keying from its
// channel's filtered sums (one a millisecond): its tone's power over the
// noise in kSnrBandHz, the passband of a receiver's SSB filter and the
// convention the benchmarks make their stations at.
//
// Why it is right: a sum of white noise of density N0 has, after the
// channel's mixer and low-pass, power N0 * channelNoiseBandwidthHz(), and a
// steady tone at the channel's frequency keeps its power. So the marks'
// mean power less the spaces' is the tone's, the spaces' is the noise in
// that bandwidth, and their ratio scaled by channelNoiseBandwidthHz() /
// kSnrBandHz is the ratio over the noise in kSnrBandHz. The ends of each
// mark and space are left out, where the low-pass is still rising or
// falling: kMarkEdgeMs keeps a mark's middle within 0.1 dB of its tone (a
// 20 wpm dot reads 1.5 dB low whole), kSpaceEdgeMs keeps the tone's skirt
// 47 dB under it (at 12 ms it is 31 dB under, which doubled the noise of an
// 18 dB station in bench/skimmer.py dev --levels -10,20), and a space too
// short for that (inside a fast letter) is left out whole. Through the
// sharper low-pass (kSelectiveFilterTaps) the skirt rings longer: 30 dB
// under 20 ms on, 47 dB at 36 and 63 dB at kSelectiveSpaceEdgeMs (worked
// out from its taps).
inline constexpr double kSnrBandHz = 2400;
inline constexpr std::size_t kMarkEdgeMs = 12;
inline constexpr std::size_t kSpaceEdgeMs = 20;
inline constexpr std::size_t kSelectiveSpaceEdgeMs = 40;

class KeyedLevel {
 public:
  // Sums through the usual low-pass.
  KeyedLevel();
  // Sums through a low-pass passing `noiseBandwidthHz` (noiseBandwidthHzOf),
  // each space's ends left out over `spaceEdgeMs`.
  KeyedLevel(double noiseBandwidthHz, std::size_t spaceEdgeMs);

  // Adds the sums from `fromMs` to `toMs` (a mark's when `keyed`, else a
  // space's), `sums[0]` being the sum at `originMs`; the part outside
  // `sums` is left out.
  void add(std::span<const std::complex<float>> sums, std::size_t originMs, std::size_t fromMs, std::size_t toMs,
           bool keyed);
  // The tone over the noise in kSnrBandHz, in decibels, once a mark and a
  // space are in (a tone under the noise's own wander reads -30 dB).
  std::optional<double> snrDecibels() const;
  // The marks' mean power, on the scale of the sums (0 before one).
  double markPower() const;

 private:
  double noiseBandwidthHz_;
  std::size_t spaceEdgeMs_;
  double on_ = 0, off_ = 0;
  std::size_t onCount_ = 0, offCount_ = 0;
};
