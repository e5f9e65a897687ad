#pragma once

#include <complex>
#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "channels.hpp"
#include "spectrum.hpp"
#include "edge_clicks.hpp"
#include "timing.hpp"

// One keyed signal of a recording with several.
struct Station {
  double frequency = 0;  // Hz
  Keying keying;         // when its key was down (ms from the start)
  Heard heard;           // its keying read as Morse, a symbol per mark
  double snrDecibels = 0;  // its tone over the noise in 2.4 kHz (KeyedLevel)
  // Where senders keyed in turn (heard.senders), each one's, by sender;
  // empty where not measured.
  std::vector<double> senderSnrDecibels;
  double firstSeconds = 0;  // when its first mark starts
};

// The longest recording whose channels' sums are all kept (8 bytes a
// millisecond a channel: 86 MB for 15 channels). Chosen, not tuned: the
// benchmarks' bands are minutes long, and read whole as before.
inline constexpr double kWholeChannelSeconds = 20 * 60;
// A long recording's channel is read every this much sound (ms), from the
// live skimmer's window. Set on a 1-hour band of 8 stations keyed by
// bench/key_text (README table 15b): every 1 s took 178 s, every 5 s 48 s;
// the lines differ where the band's stations run into each other, the
// steady ones alike.
inline constexpr std::size_t kWindowedReadEveryMs = 5000;

// Finds every keyed signal in the passband (100 Hz to 4 kHz) and reads each
// on its own channel, in two passes over the sound. The first looks at the
// spectrum a second at a time: a station keys, so its frequency is a peak
// of some seconds and not of others (see channelsOf). The second mixes the sound down at
// each channel's frequency into one I/Q sum per millisecond, as the
// Listener does for its one tone, so a station 150 Hz beside a stronger
// one is outside the other's channel; each channel's keying is then read
// as a whole recording's. A recording longer than kWholeChannelSeconds
// would keep too many sums: there each channel is read as the live
// skimmer reads one, a window at a time, and only its symbols are kept, so
// memory grows with what was heard, not with the sound.
class Skimmer {
 public:
  // A recording longer than `wholeChannelSeconds` is read a window at a
  // time (see above).
  explicit Skimmer(double rate, double wholeChannelSeconds = kWholeChannelSeconds);
  ~Skimmer();
  Skimmer(const Skimmer&) = delete;
  Skimmer& operator=(const Skimmer&) = delete;

  // The first pass: the sound in order, in blocks.
  void survey(std::span<const float> samples);
  // True when the second pass reads each channel a window at a time.
  bool readsInWindows() const;
  // The channels the first pass found (Hz), strongest first.
  std::vector<double> channels() const;
  // The second pass: the same sound again, from the start.
  void listen(std::span<const float> samples);
  // The stations read, by frequency; a channel whose keying reads as no
  // marks is left out. Once: what the channels kept goes with it.
  std::vector<Station> stations();
  // The length of a keying's millisecond in seconds of the sound (a whole
  // number of samples, so not quite a millisecond at some rates).
  double keyingUnitSeconds() const { return static_cast<double>(hop_) / rate_; }

 private:
  double rate_;
  SecondSpectra seconds_;
  PeakCounts peaks_;
  std::size_t hop_;
  struct Channel;
  struct WholeReading;
  // A station read from the whole of its channel's sums, filtered, the
  // edge clicks of the `stronger` stations near it taken out
  // (cancelEdgeClicks), turned to its tone (centreOnTone), without a
  // threshold; with its tone, as it would be cancelled from others.
  WholeReading stationOfSums(double frequency, const std::vector<std::complex<float>>& sums,
                             const std::vector<const KeyedTone*>& stronger) const;
  // Reads again, with their clicks taken out, each channel of `read` within
  // kClickReachHz of a station read louder there (its marks' median
  // amplitude higher): judged from the first readings, so the louder one
  // counts whichever of the two peaked longer in the spectrum.
  void readBesideLouder(std::vector<WholeReading>& read) const;
  // A station from the symbols a channel read a window at a time gave.
  std::optional<Station> stationOfSymbols(const Channel& channel) const;
  // Reads each channel's latest window (all of it when `ending`).
  void readWindows(bool ending);
  std::vector<std::unique_ptr<Channel>> listening_;
  bool listeningStarted_ = false;
  double surveyedSamples_ = 0;
  double wholeChannelSeconds_;
};
