#pragma once

#include <complex>
#include <cstddef>
#include <deque>
#include <memory>
#include <span>
#include <vector>

#include "channel_reading.hpp"
#include "channels.hpp"
#include "mark_settler.hpp"
#include "spectrum.hpp"

// A symbol one channel of a live skimmer settled.
struct ChannelSymbol {
  std::size_t channel;  // the channel's id, never given to another
  HeardSymbol symbol;   // its times in ms of the whole sound
};

// A channel as it stands.
struct ChannelState {
  std::size_t id;
  double frequency;  // Hz
  double dotMs;      // 0 before its speed is known
  double wordsPerMinute;
  double snrDecibels;  // its sender's tone over the noise in 2.4 kHz (ChannelReading::senderSnrDecibels)
  std::size_t settledMs;  // its sound settled so far
  std::size_t lastMarkEndMs;
  bool heardAny;
  double markPower = 0;  // its marks' mean power, comparable between channels of one sound
  double wordEndsAfterMs = 0;  // the quiet that ends its sender's word (MarkSettler::wordEndsAfterMs)
  std::size_t sendersTaken = 0;  // senders after the first that keyed in turn (MarkSettler::sendersTaken)
};

// The skimmer for a stream: finds keyed signals as they come and reads
// each on its own channel as the sound comes, in bounded memory. Each
// second, the peaks of that second's spectrum join those of the
// kSurveySeconds before (channelsOf); a channel not kChannelSpacingHz from
// an open one opens, and mixes down the kHistorySeconds of sound kept
// before it, so a station's first marks are read too. Each channel's
// filtered sums, turned to its tone (centreOnTone), go through a
// MarkSettler of its own, read without a threshold; a channel beside a
// louder station is read after it, that station's key clicks taken out
// (readChannels). A channel whose marks
// start with those of a stronger one is that station again and gives
// nothing; one with no mark for kQuietChannelSeconds closes.
class LiveSkimmer {
 public:
  explicit LiveSkimmer(double rate, LiveSettings live = {});
  ~LiveSkimmer();
  LiveSkimmer(const LiveSkimmer&) = delete;
  LiveSkimmer& operator=(const LiveSkimmer&) = delete;

  // Pushes sound; the symbols settled since the last call are appended to
  // `heard` and the channels closed since to `closed`.
  void push(std::span<const float> samples, std::vector<ChannelSymbol>& heard, std::vector<std::size_t>& closed);
  // The end of the sound: every channel's remaining symbols.
  void finish(std::vector<ChannelSymbol>& heard);
  // The channels open now, which give symbols.
  std::vector<ChannelState> channels() const;
  // The length of a millisecond of the symbols' times in seconds of the
  // sound (a whole number of samples).
  double keyingUnitSeconds() const { return static_cast<double>(hop_) / rate_; }
  // The sums and samples kept (bounded however long the stream).
  std::size_t kept() const;

 private:
  struct Channel;
  // True when the channel's latest marks are a carrier sweeping across it
  // (kSweptChirpHz), as the file skimmer judges a whole channel, or none of
  // them is long enough to tell.
  static bool sweptBy(const Channel& channel);

  void secondDone();
  void openChannels();
  void readChannels(bool ending, std::vector<ChannelSymbol>& heard);
  bool echoes(const Channel& channel) const;

  double rate_;
  LiveSettings live_;
  SecondSpectra spectra_;
  std::size_t hop_;
  std::deque<std::pair<std::vector<std::size_t>, std::vector<double>>> seconds_;  // peaks and their power
  PeakCounts counts_;
  std::deque<float> history_;  // the latest samples, from whole sums on
  std::size_t historyStartMs_ = 0, nowMs_ = 0, inHop_ = 0;
  std::vector<std::unique_ptr<Channel>> channels_;
  std::size_t nextId_ = 0;
};

// How many seconds of peaks choose the channels, how much sound is kept
// for a channel that opens, and how long a channel stays open without a
// mark (chosen, not tuned: a survey as long as a few words, and a channel
// kept through a pause between overs).
inline constexpr std::size_t kSurveySeconds = 10;
inline constexpr std::size_t kHistorySeconds = kSurveySeconds + 1;
inline constexpr std::size_t kQuietChannelSeconds = 30;
// A channel's keying is read again each time this much more sound is in:
// more seldom than a single station's, as a skimmer reads many, and a line
// is written only when its station pauses. Set by bench/skimmer.py dev
// --live --bands 1, its channels read without a threshold on one thread:
// every 200 ms, a real-time factor of 0.46; every 500 ms, 0.35; the band's
// copy exact in each. (Learning the sender every 3 s rather than every
// second took it to 0.24, but a station's first symbols came seconds
// later: listening_test's two stations still unlearnt at the band's end.)
inline constexpr std::size_t kChannelReadEveryMs = 500;
