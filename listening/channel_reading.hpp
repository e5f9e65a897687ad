#pragma once

#include <complex>
#include <cstddef>
#include <span>
#include <vector>

#include "channels.hpp"
#include "edge_clicks.hpp"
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
// The sharper low-pass a channel beside a louder station is read through
// (kSelectiveFilterTaps, kSelectiveCutoffHz), and the level of sums through it.
const std::vector<double>& selectiveTaps();
KeyedLevel selectiveKeyedLevel();

// One channel read a window at a time as its sums come, as both skimmers
// read a channel that is not kept whole: its filtered sums, the latest
// LiveSettings::windowMs of them, read by a MarkSettler every
// LiveSettings::everyMs; the level of its marks and of the spaces between
// them (its signal-to-noise ratio) and how its tone moves within each mark
// (chirpHz), taken from the window as the marks are given. Beside a louder
// station the window is read through the sharper low-pass
// (kSelectiveFilterTaps), that station's key clicks taken out
// (cancelEdgeClicks), as a recording read whole reads such a channel.
class ChannelReading {
 public:
  // The channel mixed at `channelHz`, its first sum at `startMs`.
  ChannelReading(double channelHz, ListenSettings listen, LiveSettings live, std::size_t startMs);

  // The next sum of the channel, mixed down and before its low-pass.
  void take(std::complex<float> sum);
  // The end of the sums: the low-pass's last outputs join the window.
  void finish();
  // True when the next read reads the window (everyMs more sums are in
  // since the last reading, or `ending`).
  bool due(bool ending) const;
  // When due, reads the window and appends the marks it settles to `given`
  // and the chirps of those long enough to tell to `chirps`; `hop` samples
  // a sum, each `secondsPerSum` long. The clicks of the `louder` stations
  // near it are taken out first (none: read as it is).
  void read(bool ending, std::size_t hop, double secondsPerSum, std::vector<HeardSymbol>& given,
            std::vector<double>& chirps, const std::vector<const KeyedTone*>& louder = {});
  // Its station as its latest reading heard it (ms of the sound), to be
  // taken out of its neighbours; no marks before a reading.
  const KeyedTone& tone() const { return tone_; }
  double frequency() const { return channelHz_; }

  const MarkSettler& settler() const { return settler_; }
  // Where the sums taken end (in sums from the start).
  std::size_t end() const { return windowStart_ + window_.size(); }
  std::size_t kept() const { return window_.size(); }
  // Its tone over the noise in kSnrBandHz, in decibels (0 before a mark and a space).
  // Beside a louder station, read from the sums cleared of its clicks.
  double snrDecibels() const { return level_.snrDecibels().value_or(0); }
  // The same for the sender keying now: from the marks given since the
  // settler last took another (MarkSettler::sendersTaken) or gave marks at
  // another's speed (sendersDiffer), the level before until a mark and a
  // space are in. A contact's sides are rarely equally loud.
  double senderSnrDecibels() const { return senderLevel_.snrDecibels().value_or(earlierSenderSnr_); }
  // Its marks' mean power, on the scale of its sums (0 before one).
  double markPower() const { return level_.usual.markPower(); }

 private:
  // The window as it is read: beside `louder` stations, through the sharper
  // low-pass with their clicks taken out.
  // `cleared` is where the part cleared of clicks starts, in the sums.
  std::vector<std::complex<float>> sumsToRead(const std::vector<const KeyedTone*>& louder, bool ending,
                                              std::size_t& cleared) const;
  // The tone_ of the settler's latest marks in the sums `read` (the window
  // as it was read), its tone `offsetHz` off the channel.
  void learnTone(const std::vector<std::complex<float>>& read, double offsetHz);

  double channelHz_;
  double standardShare_;  // the noiseDifferenceShare of the usual low-pass
  LiveSettings live_;
  ChannelFilter filter_, selectiveFilter_;
  std::vector<std::complex<float>> window_;     // filtered sums, the first at windowStart_
  std::vector<std::complex<float>> selective_;  // through the sharper low-pass, from windowStart_
  std::size_t windowStart_;
  std::size_t lastRead_;
  // Through the usual low-pass, and of the readings beside a louder
  // station from the sums cleared of its clicks.
  struct Level {
    KeyedLevel usual;
    KeyedLevel beside = selectiveKeyedLevel();
    std::optional<double> snrDecibels() const {
      const std::optional<double> cleared = beside.snrDecibels();
      return cleared ? cleared : usual.snrDecibels();
    }
  };

  MarkSettler settler_;
  Level level_, senderLevel_;
  std::size_t sendersTaken_ = 0;
  double senderDotMs_ = 0;  // the settler's dot as the sender keying now first gave marks
  double earlierSenderSnr_ = 0;
  KeyedTone tone_;
};

// Reads each of `readings` (strongest first, as the spectrum found them)
// that is due, as ChannelReading::read does; one beside a louder station
// (its tone's medianAmplitude higher, within kClickReachHz of the channel,
// by the tones before this reading), or beside a stronger channel not yet
// heard and read now, is read after the others, with the clicks of the
// stations louder than it by their latest tones taken out. Each wave is
// read on two threads. given[k] and chirps[k] receive what readings[k]
// gave.
void readChannels(std::span<ChannelReading* const> readings, bool ending, std::size_t hop, double secondsPerSum,
                  std::vector<std::vector<HeardSymbol>>& given, std::vector<std::vector<double>>& chirps);
