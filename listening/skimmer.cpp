#include "skimmer.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "keying.hpp"
#include "listener.hpp"
#include "tone.hpp"

Skimmer::Skimmer(double rate)
    : rate_(rate),
      seconds_(rate),
      peaks_(seconds_.bins()),
      hop_(std::max<std::size_t>(1, static_cast<std::size_t>(std::lround(rate / 1000)))) {}

void Skimmer::survey(std::span<const float> samples) {
  for (const float sample : samples)
    if (seconds_.push(sample)) peaks_.add(seconds_.peaks(), seconds_.power());
}

std::vector<double> Skimmer::channels() const { return channelsOf(peaks_, seconds_.binWidth()); }

void Skimmer::listen(std::span<const float> samples) {
  if (!listeningStarted_) {
    listeningStarted_ = true;
    for (const double frequency : channels()) listening_.push_back({frequency, ChannelMixer(frequency, rate_, hop_), {}});
  }
  std::complex<float> sum;
  for (const float sample : samples)
    for (Channel& channel : listening_)
      if (channel.mixer.push(sample, sum)) channel.sums.push_back(sum);
}

std::vector<Station> Skimmer::stations() const {
  std::vector<Station> found;
  ListenSettings settings;
  settings.floorOfHeldTone = kChannelFloorOfHeldTone;
  std::vector<std::vector<double>> keyed;  // the mark starts of the stations found so far
  for (const Channel& channel : listening_) {
    std::vector<std::complex<float>> sums;
    ChannelFilter filter;
    std::complex<float> filtered;
    for (const std::complex<float> sum : channel.sums)
      if (filter.push(sum, filtered)) sums.push_back(filtered);
    for (const std::complex<float> rest : filter.finish()) sums.push_back(rest);
    const Keying keying = keyingOfSums(sums, hop_, settings);
    Station station;
    station.frequency = channel.frequency;
    station.heard = readKeying(keying);
    if (station.heard.morse.size() < kLeastStationMarks) continue;
    if (medianChirpHz(sums, keying, keyingUnitSeconds()) > kSweptChirpHz) continue;
    // A channel keyed as a stronger one is (a harmonic, a mixing product,
    // a sideband of it) is that station again.
    std::vector<double> starts = markStarts(keying);
    if (std::any_of(keyed.begin(), keyed.end(), [&](const auto& other) { return keyedAlike(starts, other); }))
      continue;
    keyed.push_back(std::move(starts));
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
    if (onCount > 0 && offCount > 0 && off > 0)
      station.snrDecibels = 10 * std::log10(std::max(on / onCount - off / offCount, 1e-30) / (off / offCount));
    found.push_back(std::move(station));
  }
  std::sort(found.begin(), found.end(), [](const Station& a, const Station& b) { return a.frequency < b.frequency; });
  return found;
}
