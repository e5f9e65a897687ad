#pragma once

#include <complex>
#include <cstddef>
#include <memory>
#include <span>
#include <vector>

#include "spectrum.hpp"
#include "timing.hpp"

// One keyed signal of a recording with several.
struct Station {
  double frequency = 0;  // Hz
  Keying keying;         // when its key was down (ms from the start)
  Heard heard;           // its keying read as Morse, a symbol per mark
  double snrDecibels = 0;  // its keyed level over its own noise floor, in its channel
  double firstSeconds = 0;  // when its first mark starts
};

// Finds every keyed signal in the passband (100 Hz to 4 kHz) and reads each
// on its own channel, in two passes over the sound. The first looks at the
// spectrum a second at a time: a station keys, so its frequency is a peak
// of some seconds (standing kLeastToneStrength above the band's median)
// and not of others; frequencies that are peaks in at least
// kLeastPeakSeconds seconds, the strongest first and no two closer than
// kChannelSpacingHz, are the channels. The second mixes the sound down at
// each channel's frequency into one I/Q sum per millisecond, as the
// Listener does for its one tone, so a station 150 Hz beside a stronger
// one is outside the other's channel; each channel's keying is then read
// as a whole recording's.
class Skimmer {
 public:
  explicit Skimmer(double rate);

  // The first pass: the sound in order, in blocks.
  void survey(std::span<const float> samples);
  // The channels the first pass found (Hz), strongest first.
  std::vector<double> channels() const;
  // The second pass: the same sound again, from the start.
  void listen(std::span<const float> samples);
  // The stations read, by frequency; a channel whose keying reads as no
  // marks is left out.
  std::vector<Station> stations() const;
  // The length of a keying's millisecond in seconds of the sound (a whole
  // number of samples, so not quite a millisecond at some rates).
  double keyingUnitSeconds() const { return static_cast<double>(hop_) / rate_; }

 private:
  double rate_;
  FrameSpectrum spectrum_;
  std::size_t segmentFrames_;
  std::vector<float> frame_;
  std::size_t framesInSegment_ = 0;
  std::vector<double> segmentPower_;
  std::vector<std::size_t> peakSeconds_;   // by bin
  std::vector<double> peakPower_;          // by bin, summed over the seconds it is a peak
  std::size_t hop_;
  struct Channel {
    double frequency;
    std::complex<double> phase = 1.0, turn = 1.0, partial = 0.0;
    std::vector<std::complex<float>> sums;
  };
  std::vector<Channel> listening_;
  std::size_t inPartial_ = 0;
  bool listeningStarted_ = false;

  void segmentDone();
};

// Seconds in which a frequency must be a peak to be a channel, and how far
// apart two channels must lie (a keyed tone's own sidebands stay within
// it at 40 wpm).
inline constexpr std::size_t kLeastPeakSeconds = 2;
inline constexpr double kChannelSpacingHz = 60;
// A peak this much weaker than the strongest (in power summed over its
// seconds) is no station: a clean recording's own artefacts stand out of
// its silent band (call.flac: 33 and 39 dB under its tone); stations 20 dB apart
// are 100 times apart.
inline constexpr double kWeakestChannelShare = 1e-3;
// A channel with fewer marks is no station (a click, a carrier's edge).
inline constexpr std::size_t kLeastStationMarks = 8;
// On a channel, no threshold lies below this share of its station's keyed
// level: a station 150 Hz away leaks in 25–30 dB down, while fading to
// -14 dB leaves the station's own marks at a fifth of it.
inline constexpr float kChannelFloorOfHeldTone = 0.1f;
// Each channel's sums pass a low-pass filter of this many taps (ms), up to
// this frequency: a mark of 35 wpm (34 ms) keeps its shape.
inline constexpr std::size_t kChannelFilterTaps = 61;
inline constexpr double kChannelCutoffHz = 40;
// Two marks that start this close (ms) are one keying heard twice.
inline constexpr double kSameMarkMs = 15;
