#include "skimmer.hpp"

#include <algorithm>
#include <cmath>
#include <deque>
#include <numbers>

#include "keying.hpp"
#include "listener.hpp"
#include "live_skimmer.hpp"
#include "channel_reading.hpp"
#include "keyed_level.hpp"
#include "mark_settler.hpp"
#include "tone.hpp"
#include "transmissions.hpp"
#include "two_threads.hpp"

// A channel of the second pass: its mixer, and either all its sums or, for
// a long recording, its reading a window at a time and what it gave.
struct Skimmer::Channel {
  double frequency;
  ChannelMixer mixer;
  std::vector<std::complex<float>> sums{};  // all of them, read whole
  std::optional<ChannelReading> reading{};
  std::vector<HeardSymbol> symbols{};  // given so far
  std::vector<double> chirps{};        // of the marks given long enough to tell (chirpHz)
  // The sender as the reading that last gave symbols heard it: the latest
  // reading may be of the noise that followed, minutes of it.
  struct Sender {
    double wordsPerMinute = 0, dotMs = 0, letterGapMs = 0, wordGapMs = 0;
    double snrDecibels = 0;  // ChannelReading::senderSnrDecibels, as it last gave symbols
  } sender{};
  // Each sender in turn, where stations keyed in turn at speeds
  // kOtherSenderRatio apart: the symbol it began at, and it (its level
  // as the reading last gave its symbols).
  std::vector<std::pair<std::size_t, Sender>> senders{};
};

Skimmer::Skimmer(double rate, double wholeChannelSeconds)
    : rate_(rate),
      seconds_(rate),
      peaks_(seconds_.bins()),
      hop_(std::max<std::size_t>(1, static_cast<std::size_t>(std::lround(rate / 1000)))),
      wholeChannelSeconds_(wholeChannelSeconds) {}

Skimmer::~Skimmer() = default;

void Skimmer::survey(std::span<const float> samples) {
  surveyedSamples_ += static_cast<double>(samples.size());
  for (const float sample : samples)
    if (seconds_.push(sample)) peaks_.add(seconds_.peaks(), seconds_.power());
}

bool Skimmer::readsInWindows() const { return surveyedSamples_ > wholeChannelSeconds_ * rate_; }

std::vector<double> Skimmer::channels() const { return channelsOf(peaks_, seconds_.binWidth()); }

void Skimmer::listen(std::span<const float> samples) {
  const bool windowed = readsInWindows();
  if (!listeningStarted_) {
    listeningStarted_ = true;
    LiveSettings live = channelLiveSettings({}, kWindowedReadEveryMs);
    // Read this seldom, a reading reaches back over the sound since the
    // last one as well: a mark not yet settled at one reading lay before
    // the next one's latest softWindowMs, and was lost (the last
    // characters of a station that minutes of noise followed).
    live.softWindowMs += kWindowedReadEveryMs;
    for (const double frequency : channels()) {
      auto channel = std::make_unique<Channel>(Channel{frequency, ChannelMixer(frequency, rate_, hop_)});
      if (windowed) channel->reading.emplace(frequency, channelListenSettings(), live, 0);
      listening_.push_back(std::move(channel));
    }
  }
  std::complex<float> sum;
  for (const float sample : samples)
    for (auto& channel : listening_)
      if (channel->mixer.push(sample, sum)) {
        if (windowed)
          channel->reading->take(sum);
        else
          channel->sums.push_back(sum);
      }
  if (windowed) readWindows(false);
}

void Skimmer::readWindows(bool ending) {
  std::vector<ChannelReading*> readings;
  for (auto& channel : listening_) readings.push_back(&*channel->reading);
  std::vector<std::vector<HeardSymbol>> given;
  std::vector<std::vector<double>> chirps;
  readChannels(readings, ending, hop_, keyingUnitSeconds(), given, chirps);
  for (std::size_t k = 0; k < listening_.size(); ++k) {
    Channel& channel = *listening_[k];
    channel.symbols.insert(channel.symbols.end(), given[k].begin(), given[k].end());
    channel.chirps.insert(channel.chirps.end(), chirps[k].begin(), chirps[k].end());
    if (given[k].empty()) continue;
    const MarkSettler& settler = channel.reading->settler();
    channel.sender = {settler.wordsPerMinute(), settler.dotMs(), settler.letterGapMs(), settler.wordGapMs(),
                      channel.reading->senderSnrDecibels()};
    const double lastDotMs = channel.senders.empty() ? 0 : channel.senders.back().second.dotMs;
    if (lastDotMs == 0 || sendersDiffer(lastDotMs, channel.sender.dotMs))
      channel.senders.emplace_back(channel.symbols.size() - given[k].size(), channel.sender);
    else
      channel.senders.back().second.snrDecibels = channel.sender.snrDecibels;
  }
}

namespace {

// A channel's sums through a low-pass filter of `taps`, aligned with them.
std::vector<std::complex<float>> filtered(const std::vector<std::complex<float>>& raw, std::vector<double> taps) {
  std::vector<std::complex<float>> sums;
  sums.reserve(raw.size());
  ChannelFilter filter(std::move(taps));
  std::complex<float> out;
  for (const std::complex<float> sum : raw)
    if (filter.push(sum, out)) sums.push_back(out);
  for (const std::complex<float> rest : filter.finish()) sums.push_back(rest);
  return sums;
}

}  // namespace

struct Skimmer::WholeReading {
  std::optional<Station> station;
  KeyedTone tone;
};

Skimmer::WholeReading Skimmer::stationOfSums(double frequency, const std::vector<std::complex<float>>& raw,
                                             const std::vector<const KeyedTone*>& stronger) const {
  ListenSettings settings = channelListenSettings();
  const std::vector<std::complex<float>> sums = filtered(raw, channelFilterTaps());
  std::vector<std::complex<float>> selective;
  if (!stronger.empty()) {
    const std::vector<double>& taps = selectiveTaps();
    settings.softKeying.noiseDifferenceShare = noiseDifferenceShareOf(taps);
    selective = filtered(raw, taps);
    for (const KeyedTone* tone : stronger) cancelEdgeClicks(selective, frequency, *tone, taps);
  }
  // The sums the keying and the level are read from.
  const std::vector<std::complex<float>>& read = stronger.empty() ? sums : selective;
  std::vector<std::complex<float>> centred = read;
  const double offsetHz = centreOnTones(centred);
  const SoftReading soft = readTransmissions(std::move(centred), settings.softKeying, true);
  const Keying& keying = soft.soft.keying;
  WholeReading reading;
  reading.tone = keyedToneOf(read, frequency, offsetHz, markSpans(keying));
  Station station;
  station.frequency = frequency;
  station.heard = soft.heard;
  if (station.heard.morse.size() < kLeastStationMarks || station.heard.wordsPerMinute() > kFastestChannelWpm)
    return reading;
  if (medianChirpHz(read, keying, keyingUnitSeconds()) > kSweptChirpHz) return reading;
  station.firstSeconds = static_cast<double>(keying.start) / 1000;
  station.keying = keying;
  // Beside a louder station, its sidebands and clicks in the usual
  // low-pass's spaces read as noise: the weaker of bench/close_pairs.py
  // dev's pairs (seed 5) read 10.6 dB from the level it was made at
  // (median), 1 of 16 within 2 dB.
  KeyedLevel level = stronger.empty() ? KeyedLevel() : selectiveKeyedLevel();
  // Where senders keyed in turn, each its own level too: a contact's sides
  // are rarely equally loud.
  const std::vector<Heard::Sender>& senders = station.heard.senders;
  std::vector<KeyedLevel> senderLevels(senders.size(), level);
  std::size_t sender = 0;
  double at = static_cast<double>(keying.start);
  for (std::size_t i = 0; i < keying.lengths.size(); ++i) {
    const auto from = static_cast<std::size_t>(std::lround(at)), to = static_cast<std::size_t>(std::lround(at + keying.lengths[i]));
    level.add(read, 0, from, to, i % 2 == 0);
    while (sender + 1 < senders.size() && senders[sender + 1].firstMark <= i / 2) ++sender;
    if (!senderLevels.empty()) senderLevels[sender].add(read, 0, from, to, i % 2 == 0);
    at += keying.lengths[i];
  }
  station.snrDecibels = level.snrDecibels().value_or(0);
  for (const KeyedLevel& own : senderLevels) station.senderSnrDecibels.push_back(own.snrDecibels().value_or(0));
  reading.station = std::move(station);
  return reading;
}

std::optional<Station> Skimmer::stationOfSymbols(const Channel& channel) const {
  const std::vector<HeardSymbol>& symbols = channel.symbols;
  if (symbols.size() < kLeastStationMarks || channel.sender.wordsPerMinute > kFastestChannelWpm)
    return std::nullopt;
  std::vector<double> chirps = channel.chirps;
  if (chirps.size() < kLeastChirps) return std::nullopt;
  std::nth_element(chirps.begin(), chirps.begin() + static_cast<std::ptrdiff_t>(chirps.size() / 2), chirps.end());
  if (chirps[chirps.size() / 2] > kSweptChirpHz) return std::nullopt;
  Station station;
  station.frequency = channel.frequency;
  station.keying.start = symbols.front().startMs;
  for (std::size_t i = 0; i < symbols.size(); ++i) {
    if (i > 0) {
      station.keying.lengths.push_back(static_cast<double>(symbols[i].startMs) -
                                       static_cast<double>(symbols[i - 1].endMs));
      station.heard.gapCosts.push_back(symbols[i].gapBefore);
    }
    station.keying.lengths.push_back(static_cast<double>(symbols[i].endMs - symbols[i].startMs));
    station.heard.morse.push_back(symbols[i].symbol);
    station.heard.dashProbability.push_back(symbols[i].dashProbability);
  }
  station.heard.dotSeconds = channel.sender.dotMs * keyingUnitSeconds();
  station.heard.letterGapSeconds = channel.sender.letterGapMs * keyingUnitSeconds();
  station.heard.wordGapSeconds = channel.sender.wordGapMs * keyingUnitSeconds();
  if (channel.senders.size() > 1)
    for (const auto& [first, sender] : channel.senders) {
      station.heard.senders.push_back({first, sender.wordsPerMinute > 0 ? 1.2 / sender.wordsPerMinute : 0,
                                       sender.letterGapMs * keyingUnitSeconds(), sender.wordGapMs * keyingUnitSeconds()});
      station.senderSnrDecibels.push_back(sender.snrDecibels);
    }
  station.firstSeconds = static_cast<double>(station.keying.start) / 1000;
  station.snrDecibels = channel.reading->snrDecibels();
  return station;
}

void Skimmer::readBesideLouder(std::vector<WholeReading>& read) const {
  std::vector<const KeyedTone*> stations;
  for (const WholeReading& reading : read) stations.push_back(reading.station ? &reading.tone : nullptr);
  std::vector<std::vector<const KeyedTone*>> louder(read.size());
  std::vector<std::size_t> again;
  for (std::size_t k = 0; k < read.size(); ++k) {
    louder[k] = louderNear(stations, medianAmplitude(read[k].tone), listening_[k]->frequency);
    if (!louder[k].empty()) again.push_back(k);
  }
  std::vector<WholeReading> reread(again.size());
  onTwoThreads(again.size(), [&](std::size_t i) {
    const Channel& channel = *listening_[again[i]];
    reread[i] = stationOfSums(channel.frequency, channel.sums, louder[again[i]]);
  });
  for (std::size_t i = 0; i < again.size(); ++i) read[again[i]] = std::move(reread[i]);
}

std::vector<Station> Skimmer::stations() {
  std::vector<Station> found;
  std::vector<std::vector<MarkSpan>> keyed;  // the marks of the stations found so far
  if (readsInWindows()) {
    for (auto& channel : listening_) channel->reading->finish();
    readWindows(true);
  }
  // Each channel is read on its own, on two threads (reading a channel
  // without a threshold is most of the work), those beside a louder
  // station again (readBesideLouder); then judged in order, strongest first.
  std::vector<WholeReading> read(listening_.size());
  onTwoThreads(listening_.size(), [&](std::size_t k) {
    Channel& channel = *listening_[k];
    if (channel.reading)
      read[k].station = stationOfSymbols(channel);
    else
      read[k] = stationOfSums(channel.frequency, channel.sums, {});
    channel.symbols = {};
  });
  if (!readsInWindows()) readBesideLouder(read);
  for (std::size_t k = 0; k < read.size(); ++k) {
    listening_[k]->sums = {};
    std::optional<Station>& station = read[k].station;
    if (!station) continue;
    // A channel keyed as a stronger one is (a harmonic, a mixing product,
    // a sideband of it) is that station again.
    std::vector<MarkSpan> marks = markSpans(station->keying);
    if (std::any_of(keyed.begin(), keyed.end(), [&](const auto& other) { return keyedAlike(marks, other) == Alike::yes; }))
      continue;
    keyed.push_back(std::move(marks));
    found.push_back(std::move(*station));
  }
  std::sort(found.begin(), found.end(), [](const Station& a, const Station& b) { return a.frequency < b.frequency; });
  return found;
}
