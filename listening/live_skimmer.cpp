#include "live_skimmer.hpp"

#include <algorithm>
#include <cmath>

#include "channel_reading.hpp"
#include "two_threads.hpp"

struct LiveSkimmer::Channel {
  std::size_t id;
  double frequency;
  double strength;  // its peak power when it opened
  ChannelMixer mixer;
  std::size_t openedMs;
  ChannelReading reading;
  std::deque<MarkSpan> recentMarks{};  // of its marks given, the last kSurveySeconds
  std::deque<double> recentChirps{};  // of its latest marks long enough (see chirpHz)
  bool echo = false;
};

namespace {

// How many of a channel's latest marks tell whether a carrier sweeps by.
// Chosen, not tuned: a few characters' worth, so a station that starts
// after a sweep passed is heard again soon.
constexpr std::size_t kChirpsJudged = 15;

}  // namespace

bool LiveSkimmer::sweptBy(const Channel& channel) {
  // Not yet told: a station's first marks (kChannelMarksToLearnTheSpeed
  // of them) hold enough long ones, as anyone under 60 wpm sends.
  if (channel.recentChirps.size() < kLeastChirps) return true;
  std::vector<double> chirps(channel.recentChirps.begin(), channel.recentChirps.end());
  std::nth_element(chirps.begin(), chirps.begin() + static_cast<std::ptrdiff_t>(chirps.size() / 2), chirps.end());
  return chirps[chirps.size() / 2] > kSweptChirpHz;
}

LiveSkimmer::LiveSkimmer(double rate, LiveSettings live)
    : rate_(rate),
      live_(channelLiveSettings(live, kChannelReadEveryMs)),
      spectra_(rate),
      hop_(std::max<std::size_t>(1, static_cast<std::size_t>(std::lround(rate / 1000)))),
      counts_(spectra_.bins()) {}

LiveSkimmer::~LiveSkimmer() = default;

void LiveSkimmer::push(std::span<const float> samples, std::vector<ChannelSymbol>& heard,
                       std::vector<std::size_t>& closed) {
  std::complex<float> sum;
  for (const float sample : samples) {
    for (auto& channel : channels_)
      if (channel->mixer.push(sample, sum)) channel->reading.take(sum);
    history_.push_back(sample);
    if (++inHop_ == hop_) {
      inHop_ = 0;
      ++nowMs_;
      if (nowMs_ - historyStartMs_ > kHistorySeconds * 1000) {
        history_.erase(history_.begin(), history_.begin() + static_cast<std::ptrdiff_t>(hop_));
        ++historyStartMs_;
      }
    }
    if (spectra_.push(sample)) secondDone();
  }
  readChannels(false, heard);
  for (auto it = channels_.begin(); it != channels_.end();) {
    const Channel& channel = **it;
    const MarkSettler& settler = channel.reading.settler();
    const std::size_t quietSince = settler.heardAny() ? settler.lastMarkEndMs() : channel.openedMs;
    if (channel.reading.end() > quietSince + kQuietChannelSeconds * 1000) {
      closed.push_back(channel.id);
      it = channels_.erase(it);
    } else {
      ++it;
    }
  }
}

void LiveSkimmer::finish(std::vector<ChannelSymbol>& heard) {
  for (auto& channel : channels_)
    channel->reading.finish();
  readChannels(true, heard);
}

// One second's peaks join the survey; the oldest leave it.
void LiveSkimmer::secondDone() {
  counts_.add(spectra_.peaks(), spectra_.power());
  seconds_.emplace_back(spectra_.peaks(), spectra_.power());
  if (seconds_.size() > kSurveySeconds) {
    counts_.add(seconds_.front().first, seconds_.front().second, -1);
    seconds_.pop_front();
  }
  openChannels();
}

void LiveSkimmer::openChannels() {
  const double width = spectra_.binWidth();
  for (const double frequency : channelsOf(counts_, width)) {
    if (std::any_of(channels_.begin(), channels_.end(),
                    [&](const auto& open) { return std::abs(open->frequency - frequency) < kChannelSpacingHz; }))
      continue;
    const auto bin = static_cast<std::size_t>(std::lround(frequency / width));
    auto channel = std::make_unique<Channel>(Channel{nextId_++, frequency, counts_.power[bin],
                                                     ChannelMixer(frequency, rate_, hop_), nowMs_,
                                                     ChannelReading(frequency, channelListenSettings(), live_,
                                                                    historyStartMs_)});
    // The sound kept before it opened, so the station's first marks are read.
    std::complex<float> sum;
    for (const float sample : history_)
      if (channel->mixer.push(sample, sum)) channel->reading.take(sum);
    channels_.push_back(std::move(channel));
  }
  // The strongest first: a channel is judged an echo only against stronger ones.
  std::stable_sort(channels_.begin(), channels_.end(),
                   [](const auto& a, const auto& b) { return a->strength > b->strength; });
}

// True when the channel's latest marks start with those of a stronger
// channel, over the time that one has settled.
bool LiveSkimmer::echoes(const Channel& channel) const {
  for (const auto& other : channels_) {
    if (other.get() == &channel) return false;  // the rest are weaker
    if (other->echo || other->recentMarks.empty()) continue;
    std::vector<MarkSpan> marks;
    for (const MarkSpan& mark : channel.recentMarks)
      if (mark.start >= other->recentMarks.front().start &&
          mark.start <= static_cast<double>(other->reading.settler().settledMs()))
        marks.push_back(mark);
    if (marks.size() >= kLeastStationMarks &&
        keyedAlike(marks, std::vector<MarkSpan>(other->recentMarks.begin(), other->recentMarks.end())) ==
            Alike::yes)
      return true;
  }
  return false;
}

void LiveSkimmer::readChannels(bool ending, std::vector<ChannelSymbol>& heard) {
  // Each channel is read on its own, on two threads (reading without a
  // threshold is most of the work), those beside a louder station after it;
  // then judged in order, strongest first, against the stronger ones.
  std::vector<ChannelReading*> readings;
  for (auto& channel : channels_) readings.push_back(&channel->reading);
  std::vector<std::vector<HeardSymbol>> given;
  std::vector<std::vector<double>> measured;
  ::readChannels(readings, ending, hop_, keyingUnitSeconds(), given, measured);
  for (std::size_t k = 0; k < channels_.size(); ++k) {
    Channel& channel = *channels_[k];
    const std::vector<HeardSymbol>& symbols = given[k];
    const std::vector<double>& chirps = measured[k];
    for (const HeardSymbol& symbol : symbols)
      channel.recentMarks.push_back({static_cast<double>(symbol.startMs), static_cast<double>(symbol.endMs)});
    for (const double chirp : chirps) {
      channel.recentChirps.push_back(chirp);
      if (channel.recentChirps.size() > kChirpsJudged) channel.recentChirps.pop_front();
    }
    const MarkSettler& settler = channel.reading.settler();
    while (!channel.recentMarks.empty() &&
           channel.recentMarks.front().start + kSurveySeconds * 1000.0 < static_cast<double>(settler.settledMs()))
      channel.recentMarks.pop_front();
    if (!channel.echo && !symbols.empty()) channel.echo = echoes(channel);
    // Keying faster than anyone sends is a neighbour's sidebands or noise.
    if (channel.echo || settler.wordsPerMinute() > kFastestChannelWpm) continue;
    if (sweptBy(channel)) continue;
    for (const HeardSymbol& symbol : symbols) heard.push_back({channel.id, symbol});
  }
}

std::vector<ChannelState> LiveSkimmer::channels() const {
  std::vector<ChannelState> states;
  for (const auto& channel : channels_)
    if (!channel->echo)
      states.push_back({channel->id, channel->frequency, channel->reading.settler().dotMs(),
                        channel->reading.settler().wordsPerMinute(), channel->reading.senderSnrDecibels(),
                        channel->reading.settler().settledMs(), channel->reading.settler().lastMarkEndMs(),
                        channel->reading.settler().heardAny(), channel->reading.markPower(),
                        channel->reading.settler().wordEndsAfterMs(), channel->reading.settler().sendersTaken()});
  std::sort(states.begin(), states.end(), [](const ChannelState& a, const ChannelState& b) { return a.frequency < b.frequency; });
  return states;
}

std::size_t LiveSkimmer::kept() const {
  std::size_t kept = history_.size();
  for (const auto& channel : channels_) kept += channel->reading.kept();
  return kept;
}
