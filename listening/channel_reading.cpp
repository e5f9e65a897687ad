#include "channel_reading.hpp"

#include <algorithm>
#include <cmath>

#include "soft_keying.hpp"

ListenSettings channelListenSettings() {
  ListenSettings settings;
  settings.softKeying.noiseDifferenceShare = noiseDifferenceShareOf(channelFilterTaps());
  return settings;
}

LiveSettings channelLiveSettings(LiveSettings live, std::size_t everyMs) {
  live.marksToLearnTheSpeed = live.marksToStartSoftly = kChannelMarksToLearnTheSpeed;
  live.pauseEndsLearningMs = kChannelPauseEndsLearningMs;
  live.relearnEveryMs = kChannelRelearnEveryMs;
  live.relearnWindowMs = kChannelRelearnWindowMs;
  live.everyMs = everyMs;
  return live;
}

ChannelReading::ChannelReading(ListenSettings listen, LiveSettings live, std::size_t startMs)
    : live_(live), windowStart_(startMs), lastRead_(startMs), settler_(listen, live) {}

void ChannelReading::take(std::complex<float> sum) {
  std::complex<float> filtered;
  if (filter_.push(sum, filtered)) window_.push_back(filtered);
}

void ChannelReading::finish() {
  for (const std::complex<float> rest : filter_.finish()) window_.push_back(rest);
}

void ChannelReading::read(bool ending, std::size_t hop, double secondsPerSum, std::vector<HeardSymbol>& given,
                          std::vector<double>& chirps) {
  if (!ending && end() < lastRead_ + live_.everyMs) return;
  lastRead_ = end();
  if (window_.size() > live_.windowMs) {
    const std::size_t drop = window_.size() - live_.windowMs;
    window_.erase(window_.begin(), window_.begin() + static_cast<std::ptrdiff_t>(drop));
    windowStart_ += drop;
  }
  const std::size_t first = given.size();
  const std::size_t lastEnd = settler_.lastMarkEndMs();
  const bool before = settler_.heardAny();
  std::vector<std::complex<float>> centred = window_;
  centreOnTone(centred);
  settler_.read(centred, windowStart_, hop, ending, given);
  for (std::size_t i = first; i < given.size(); ++i) {
    const HeardSymbol& symbol = given[i];
    level_.add(window_, windowStart_, symbol.startMs, symbol.endMs, true);
    if (i > first || before) level_.add(window_, windowStart_, i > first ? given[i - 1].endMs : lastEnd, symbol.startMs, false);
    if (symbol.startMs >= windowStart_)
      if (const std::optional<double> chirp =
              chirpHz(window_, symbol.startMs - windowStart_, symbol.endMs - windowStart_, secondsPerSum))
        chirps.push_back(*chirp);
  }
}
