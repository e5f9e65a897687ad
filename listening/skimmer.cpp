#include "skimmer.hpp"

#include <algorithm>
#include <cmath>
#include <deque>
#include <numbers>

#include "keying.hpp"
#include "listener.hpp"
#include "live_skimmer.hpp"
#include "mark_settler.hpp"
#include "tone.hpp"

// A channel of the second pass: its mixer, and either all its sums or, for
// a long recording, the latest window of its filtered sums and what its
// reading a window at a time gave.
struct Skimmer::Channel {
  double frequency;
  ChannelMixer mixer;
  std::vector<std::complex<float>> sums;  // all of them, read whole
  // Read a window at a time:
  ChannelFilter filter{};
  std::vector<std::complex<float>> window{};  // filtered sums, the first at windowStart
  std::size_t windowStart = 0;
  std::size_t lastRead = 0;
  std::optional<MarkSettler> settler{};
  std::vector<HeardSymbol> symbols{};  // given so far
  std::vector<double> chirps{};        // of the marks given long enough to tell (chirpHz)
  double on = 0, off = 0;
  std::size_t onCount = 0, offCount = 0;

  std::size_t end() const { return windowStart + window.size(); }
  void addPower(std::size_t from, std::size_t to, double& total, std::size_t& count) const {
    for (std::size_t t = std::max(from, windowStart); t < std::min(to, end()); ++t) {
      total += std::norm(window[t - windowStart]);
      ++count;
    }
  }
};

namespace {

// A channel of a long recording is read as the live skimmer reads one.
LiveSettings windowedLive() {
  LiveSettings live;
  live.marksToLearnTheSpeed = kChannelMarksToLearnTheSpeed;
  live.pauseEndsLearningMs = kChannelPauseEndsLearningMs;
  live.everyMs = kWindowedReadEveryMs;
  return live;
}

ListenSettings channelListening() {
  ListenSettings settings;
  settings.floorOfHeldTone = kChannelFloorOfHeldTone;
  return settings;
}

// Its level while keyed over its level between marks, in decibels.
double snrOf(double on, std::size_t onCount, double off, std::size_t offCount) {
  if (onCount == 0 || offCount == 0 || off <= 0) return 0;
  const double noise = off / static_cast<double>(offCount);
  return 10 * std::log10(std::max(on / static_cast<double>(onCount) - noise, 1e-30) / noise);
}

}  // namespace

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
    for (const double frequency : channels()) {
      auto channel = std::make_unique<Channel>(Channel{frequency, ChannelMixer(frequency, rate_, hop_), {}});
      if (windowed) channel->settler.emplace(channelListening(), windowedLive());
      listening_.push_back(std::move(channel));
    }
  }
  std::complex<float> sum, filtered;
  for (const float sample : samples)
    for (auto& channel : listening_)
      if (channel->mixer.push(sample, sum)) {
        if (!windowed)
          channel->sums.push_back(sum);
        else if (channel->filter.push(sum, filtered))
          channel->window.push_back(filtered);
      }
  if (windowed) readWindows(false);
}

void Skimmer::readWindows(bool ending) {
  const LiveSettings live = windowedLive();
  std::vector<HeardSymbol> symbols;
  for (auto& pointer : listening_) {
    Channel& channel = *pointer;
    if (!ending && channel.end() < channel.lastRead + live.everyMs) continue;
    channel.lastRead = channel.end();
    if (channel.window.size() > live.windowMs) {
      const std::size_t drop = channel.window.size() - live.windowMs;
      channel.window.erase(channel.window.begin(), channel.window.begin() + static_cast<std::ptrdiff_t>(drop));
      channel.windowStart += drop;
    }
    symbols.clear();
    const std::size_t lastEnd = channel.settler->lastMarkEndMs();
    const bool before = channel.settler->heardAny();
    channel.settler->read(channel.window, channel.windowStart, hop_, ending, symbols);
    for (std::size_t i = 0; i < symbols.size(); ++i) {
      const HeardSymbol& symbol = symbols[i];
      channel.addPower(symbol.startMs, symbol.endMs, channel.on, channel.onCount);
      if (i > 0 || before)
        channel.addPower(i > 0 ? symbols[i - 1].endMs : lastEnd, symbol.startMs, channel.off, channel.offCount);
      if (symbol.startMs >= channel.windowStart)
        if (const std::optional<double> chirp = chirpHz(channel.window, symbol.startMs - channel.windowStart,
                                                        symbol.endMs - channel.windowStart, keyingUnitSeconds()))
          channel.chirps.push_back(*chirp);
      channel.symbols.push_back(symbol);
    }
  }
}

std::optional<Station> Skimmer::stationOfSums(double frequency, const std::vector<std::complex<float>>& raw) const {
  ListenSettings settings;
  settings.floorOfHeldTone = kChannelFloorOfHeldTone;
  std::vector<std::complex<float>> sums;
  ChannelFilter filter;
  std::complex<float> filtered;
  for (const std::complex<float> sum : raw)
    if (filter.push(sum, filtered)) sums.push_back(filtered);
  for (const std::complex<float> rest : filter.finish()) sums.push_back(rest);
  const Keying keying = keyingOfSums(sums, hop_, settings);
  Station station;
  station.frequency = frequency;
  station.heard = readKeying(keying);
  if (station.heard.morse.size() < kLeastStationMarks) return std::nullopt;
  if (medianChirpHz(sums, keying, keyingUnitSeconds()) > kSweptChirpHz) return std::nullopt;
  station.firstSeconds = static_cast<double>(keying.start) / 1000;
  station.keying = keying;
  // Its level while keyed over its level between marks, in its channel.
  const std::vector<float> level = levelOf(sums, 20, hop_);
  double on = 0, off = 0;
  std::size_t onCount = 0, offCount = 0;
  double at = static_cast<double>(keying.start);
  for (std::size_t i = 0; i < keying.lengths.size(); ++i) {
    const auto from = static_cast<std::size_t>(at), to = std::min(level.size(), static_cast<std::size_t>(at + keying.lengths[i]));
    for (std::size_t t = from; t < to; ++t) {
      const double power = static_cast<double>(level[t]) * level[t];
      if (i % 2 == 0) on += power, ++onCount;
      else off += power, ++offCount;
    }
    at += keying.lengths[i];
  }
  station.snrDecibels = snrOf(on, onCount, off, offCount);
  return station;
}

std::optional<Station> Skimmer::stationOfSymbols(const Channel& channel) const {
  const std::vector<HeardSymbol>& symbols = channel.symbols;
  if (symbols.size() < kLeastStationMarks || channel.settler->wordsPerMinute() > kFastestChannelWpm) return std::nullopt;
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
  station.heard.dotSeconds = channel.settler->dotMs() * keyingUnitSeconds();
  station.firstSeconds = static_cast<double>(station.keying.start) / 1000;
  station.snrDecibels = snrOf(channel.on, channel.onCount, channel.off, channel.offCount);
  return station;
}

std::vector<Station> Skimmer::stations() {
  std::vector<Station> found;
  std::vector<std::vector<double>> keyed;  // the mark starts of the stations found so far
  if (readsInWindows()) {
    for (auto& channel : listening_)
      for (const std::complex<float> rest : channel->filter.finish()) channel->window.push_back(rest);
    readWindows(true);
  }
  for (auto& channel : listening_) {
    std::optional<Station> station =
        channel->settler ? stationOfSymbols(*channel) : stationOfSums(channel->frequency, channel->sums);
    channel->sums = {};
    channel->symbols = {};
    if (!station) continue;
    // A channel keyed as a stronger one is (a harmonic, a mixing product,
    // a sideband of it) is that station again.
    std::vector<double> starts = markStarts(station->keying);
    if (std::any_of(keyed.begin(), keyed.end(), [&](const auto& other) { return keyedAlike(starts, other); }))
      continue;
    keyed.push_back(std::move(starts));
    found.push_back(std::move(*station));
  }
  std::sort(found.begin(), found.end(), [](const Station& a, const Station& b) { return a.frequency < b.frequency; });
  return found;
}
