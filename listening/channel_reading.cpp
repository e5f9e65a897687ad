/*
 * Reads one channel of the filter bank's summed I/Q at fixed intervals. Each sum feeds two
 * filters, giving a standard window and a selective one. When a read is due, the window is trimmed
 * and the settler reads either the standard window or the selective sums, with the edge clicks of
 * louder nearby stations cancelled. The tone is then relearnt, and mark and space levels are kept
 * both overall and for the current sender. readChannels schedules the due channels in two waves on
 * two threads. The first wave holds channels with no known louder neighbour and none waiting to be
 * heard; the second reads against copies of the tones taken after the first wave.
 */
#include "channel_reading.hpp"

#include <algorithm>
#include <cmath>

#include "soft_keying.hpp"
#include "transmissions.hpp"
#include "two_threads.hpp"

ListenSettings channelListenSettings() {
  ListenSettings settings;
  // The share comes from the standard channel filter's taps; read swaps in the selective filter's
  // share when it reads selective sums.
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

const std::vector<double>& selectiveTaps() {
  // Built once, on first use, and shared by every reading and by selectiveKeyedLevel.
  static const std::vector<double> taps = channelFilterTaps(kSelectiveFilterTaps, kSelectiveCutoffHz);
  return taps;
}

KeyedLevel selectiveKeyedLevel() { return KeyedLevel(noiseBandwidthHzOf(selectiveTaps()), kSelectiveSpaceEdgeMs); }

namespace {

// `marks` moved by `ms`.
std::vector<MarkSpan> movedBy(std::vector<MarkSpan> marks, double ms) {
  for (MarkSpan& mark : marks) mark.start += ms, mark.end += ms;
  return marks;
}

}  // namespace

// lastRead_ starts at startMs, so the first read is due once the window ends everyMs later.
ChannelReading::ChannelReading(double channelHz, ListenSettings listen, LiveSettings live, std::size_t startMs)
    : channelHz_(channelHz),
      standardShare_(listen.softKeying.noiseDifferenceShare),
      live_(live),
      selectiveFilter_(selectiveTaps()),
      windowStart_(startMs),
      lastRead_(startMs),
      settler_(listen, live) {}

void ChannelReading::take(std::complex<float> sum) {
  std::complex<float> filtered;
  // A filter yields output only when push returns true. The two filters can lag differently, so
  // selective_ may hold fewer sums than window_.
  if (filter_.push(sum, filtered)) window_.push_back(filtered);
  if (selectiveFilter_.push(sum, filtered)) selective_.push_back(filtered);
}

void ChannelReading::finish() {
  for (const std::complex<float> rest : filter_.finish()) window_.push_back(rest);
  for (const std::complex<float> rest : selectiveFilter_.finish()) selective_.push_back(rest);
}

// A read is always due when ending; otherwise it is due once everyMs more have arrived since the
// last read.
bool ChannelReading::due(bool ending) const { return ending || end() >= lastRead_ + live_.everyMs; }

std::vector<std::complex<float>> ChannelReading::sumsToRead(const std::vector<const KeyedTone*>& louder,
                                                            bool ending, std::size_t& cleared) const {
  cleared = 0;
  // With no louder neighbour, the standard window is read and nothing counts as cleared.
  if (louder.empty()) return window_;
  std::vector<std::complex<float>> sums = selective_;
  // Only what the settler reads is cleared, and a filter's length before
  // it, whose clicks reach into it: most readings read the latest few
  // seconds of the window.
  const std::size_t read = settler_.msToRead(windowStart_ + sums.size(), sums.size(), ending);
  // With 10000 sums, 3000 to read and 200 filter taps, clicks are cancelled from 6800 on; a read
  // longer than the sums clears from 0.
  const std::size_t from = sums.size() - std::min(sums.size(), read + kSelectiveFilterTaps);
  for (const KeyedTone* tone : louder) {
    KeyedTone here = *tone;
    // Marks are kept in absolute ms and are shifted to count from the start of the subspan being
    // cleared.
    here.marks = movedBy(std::move(here.marks), -static_cast<double>(windowStart_ + from));
    cancelEdgeClicks(std::span(sums).subspan(from), channelHz_, here, selectiveTaps());
  }
  cleared = from;
  return sums;
}

void ChannelReading::learnTone(const std::vector<std::complex<float>>& read, double offsetHz) {
  // keyedToneOf works with marks measured from the window's start; its result is moved back to
  // absolute ms.
  const std::vector<MarkSpan> marks = movedBy(settler_.latestMarks(), -static_cast<double>(windowStart_));
  tone_ = keyedToneOf(read, channelHz_, offsetHz, marks);
  tone_.marks = movedBy(std::move(tone_.marks), static_cast<double>(windowStart_));
}

void ChannelReading::read(bool ending, std::size_t hop, double secondsPerSum, std::vector<HeardSymbol>& given,
                          std::vector<double>& chirps, const std::vector<const KeyedTone*>& louder) {
  if (!due(ending)) return;
  lastRead_ = end();
  // Keeps at most windowMs. The drop from selective_ is clipped, since it may be shorter.
  if (window_.size() > live_.windowMs) {
    const std::size_t drop = window_.size() - live_.windowMs;
    window_.erase(window_.begin(), window_.begin() + static_cast<std::ptrdiff_t>(drop));
    selective_.erase(selective_.begin(), selective_.begin() + static_cast<std::ptrdiff_t>(std::min(drop, selective_.size())));
    windowStart_ += drop;
  }
  const std::size_t first = given.size();
  const std::size_t lastEnd = settler_.lastMarkEndMs();
  // When nothing was heard before this read, the first new symbol gets no preceding space level.
  const bool before = settler_.heardAny();
  static const double selectiveShare = noiseDifferenceShareOf(selectiveTaps());
  settler_.setNoiseDifferenceShare(louder.empty() ? standardShare_ : selectiveShare);
  std::size_t cleared = 0;
  std::vector<std::complex<float>> centred = sumsToRead(louder, ending, cleared);
  const double offsetHz = centreOnTones(centred);
  settler_.read(centred, windowStart_, hop, ending, given);
  learnTone(centred, offsetHz);
  // Another sender keys: one taken after a quiet, or, read a window of
  // seconds at a time (whose readings seldom fall in a quiet), the marks
  // given at another's speed.
  const bool otherSpeed = given.size() > first && senderDotMs_ > 0 && sendersDiffer(senderDotMs_, settler_.dotMs());
  // When a new sender is taken or the speed changes, the earlier sender's SNR is kept and that
  // sender's level and dot length start over.
  if (settler_.sendersTaken() != sendersTaken_ || otherSpeed) {
    sendersTaken_ = settler_.sendersTaken();
    earlierSenderSnr_ = senderSnrDecibels();
    senderLevel_ = Level();
    senderDotMs_ = 0;
  }
  if (given.size() > first && senderDotMs_ == 0) senderDotMs_ = settler_.dotMs();
  // Only the part past `cleared` had its clicks cancelled, so only that part feeds the beside
  // level.
  const std::span<const std::complex<float>> clear = std::span(centred).subspan(cleared);
  const auto addTo = [&](Level& level, std::size_t fromMs, std::size_t toMs, bool keyed) {
    level.usual.add(window_, windowStart_, fromMs, toMs, keyed);
    if (!louder.empty()) level.beside.add(clear, windowStart_ + cleared, fromMs, toMs, keyed);
  };
  for (std::size_t i = first; i < given.size(); ++i) {
    const HeardSymbol& symbol = given[i];
    const std::size_t spaceFrom = i > first ? given[i - 1].endMs : lastEnd;
    for (Level* level : {&level_, &senderLevel_}) {
      addTo(*level, symbol.startMs, symbol.endMs, true);
      if (i > first || before) addTo(*level, spaceFrom, symbol.startMs, false);
    }
    // Symbols that start before the trimmed window are skipped, as their offsets in window_ would
    // be negative.
    if (symbol.startMs >= windowStart_)
      if (const std::optional<double> chirp =
              chirpHz(window_, symbol.startMs - windowStart_, symbol.endMs - windowStart_, secondsPerSum))
        chirps.push_back(*chirp);
  }
}

void readChannels(std::span<ChannelReading* const> readings, bool ending, std::size_t hop, double secondsPerSum,
                  std::vector<std::vector<HeardSymbol>>& given, std::vector<std::vector<double>>& chirps) {
  given.assign(readings.size(), {});
  chirps.assign(readings.size(), {});
  // The stations louder than channel k's near it, by the tones of `tones`.
  const auto louderThan = [&](std::size_t k, const std::vector<const KeyedTone*>& tones) {
    return louderNear(tones, medianAmplitude(*tones[k]), readings[k]->frequency());
  };
  // A channel waits for a neighbour not yet heard that the spectrum found
  // stronger, when that one is read now: a channel's first reading learns
  // its sender, from the clicks as well were they left in.
  const auto waitsFor = [&](std::size_t k, std::size_t j) {
    // Only an earlier channel counts here: one not yet heard (no marks), due now, and within
    // kClickReachHz.
    return j < k && readings[j]->tone().marks.empty() && readings[j]->due(ending) &&
           std::abs(readings[j]->frequency() - readings[k]->frequency()) < kClickReachHz;
  };
  std::vector<const KeyedTone*> before;
  for (const ChannelReading* reading : readings) before.push_back(&reading->tone());
  std::vector<std::size_t> first, second;
  for (std::size_t k = 0; k < readings.size(); ++k) {
    if (!readings[k]->due(ending)) continue;
    // A channel waits if the tones already known show a louder station near it.
    bool waits = !louderThan(k, before).empty();
    for (std::size_t j = 0; j < k && !waits; ++j) waits = waitsFor(k, j);
    (waits ? second : first).push_back(k);
  }
  // The first wave passes no louder list, so those channels read their standard window.
  onTwoThreads(first.size(), [&](std::size_t i) {
    const std::size_t k = first[i];
    readings[k]->read(ending, hop, secondsPerSum, given[k], chirps[k]);
  });
  if (second.empty()) return;
  // The second wave reads copies of the tones: its channels' own change as they are read.
  std::vector<KeyedTone> kept;
  kept.reserve(readings.size());
  for (const ChannelReading* reading : readings) kept.push_back(reading->tone());
  std::vector<const KeyedTone*> now;
  for (const KeyedTone& tone : kept) now.push_back(&tone);
  onTwoThreads(second.size(), [&](std::size_t i) {
    const std::size_t k = second[i];
    readings[k]->read(ending, hop, secondsPerSum, given[k], chirps[k], louderThan(k, now));
  });
}
