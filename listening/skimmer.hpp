#pragma once

#include <complex>
#include <cstddef>
#include <memory>
#include <span>
#include <vector>

#include "channels.hpp"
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
// of some seconds and not of others (see channelsOf). The second mixes the sound down at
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
  SecondSpectra seconds_;
  PeakCounts peaks_;
  std::size_t hop_;
  struct Channel {
    double frequency;
    ChannelMixer mixer;
    std::vector<std::complex<float>> sums;
  };
  std::vector<Channel> listening_;
  bool listeningStarted_ = false;

};
