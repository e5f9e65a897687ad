#pragma once

#include <complex>
#include <cstddef>
#include <vector>

#include "channels.hpp"
#include "keyed_level.hpp"
#include "mark_settler.hpp"

// A channel gives its first symbols once this many marks are in, or once
// its station pauses this long (ms) after fewer: the speed and spacing of a
// station are learnt from more of its sending than a single station's live
// copy waits for, where a skimmer need not answer within a second. Set by
// bench/skimmer.py dev --live --bands 2: with 16 marks and no pause,
// short calls lost a gap inside their first characters ("QRZ?" as "QRZIZ").
inline constexpr std::size_t kChannelMarksToLearnTheSpeed = 40;
inline constexpr std::size_t kChannelPauseEndsLearningMs = 2000;
// A channel's sender is learnt again from its latest 10 s every 10 s: from
// the whole window every 3 s, as a station read alone is, costs a station
// three times as much (LiveSettings::relearnEveryMs), and a band's stations
// are many. Not measured on bands.
inline constexpr std::size_t kChannelRelearnEveryMs = 10000, kChannelRelearnWindowMs = 10000;
// How a channel is listened to and read: without a threshold, its noise
// measured as its low-pass leaves it (noiseDifferenceShareOf its taps);
// not kept whole, its speed learnt from kChannelMarksToLearnTheSpeed
// marks, read every `everyMs`.
ListenSettings channelListenSettings();
LiveSettings channelLiveSettings(LiveSettings live, std::size_t everyMs);

// One channel read a window at a time as its sums come, as both skimmers
// read a channel that is not kept whole: its filtered sums, the latest
// LiveSettings::windowMs of them, read by a MarkSettler every
// LiveSettings::everyMs; the level of its marks and of the spaces between
// them (its signal-to-noise ratio) and how its tone moves within each mark
// (chirpHz), taken from the window as the marks are given.
class ChannelReading {
 public:
  ChannelReading(ListenSettings listen, LiveSettings live, std::size_t startMs);

  // The next sum of the channel, mixed down and before its low-pass.
  void take(std::complex<float> sum);
  // The end of the sums: the low-pass's last outputs join the window.
  void finish();
  // When everyMs more sums are in since the last reading (or `ending`),
  // reads the window and appends the marks it settles to `given` and the
  // chirps of those long enough to tell to `chirps`; `hop` samples a sum,
  // each `secondsPerSum` long.
  void read(bool ending, std::size_t hop, double secondsPerSum, std::vector<HeardSymbol>& given,
            std::vector<double>& chirps);

  const MarkSettler& settler() const { return settler_; }
  // Where the sums taken end (in sums from the start).
  std::size_t end() const { return windowStart_ + window_.size(); }
  std::size_t kept() const { return window_.size(); }
  // Its tone over the noise in kSnrBandHz, in decibels (0 before a mark and a space).
  double snrDecibels() const { return level_.snrDecibels().value_or(0); }
  // Its marks' mean power, on the scale of its sums (0 before one).
  double markPower() const { return level_.markPower(); }

 private:
  LiveSettings live_;
  ChannelFilter filter_;
  std::vector<std::complex<float>> window_;  // filtered sums, the first at windowStart_
  std::size_t windowStart_;
  std::size_t lastRead_;
  MarkSettler settler_;
  KeyedLevel level_;
};
