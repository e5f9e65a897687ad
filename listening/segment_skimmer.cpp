/*
 * Runs one LiveSkimmer per ChannelBank channel over a segment's I/Q and merges their output under
 * ids unique across the segment. push splits the pairs into each channel's sound and runs the
 * skimmers on two threads. collect then keeps only the symbols of stations in each channel's own
 * band, push records the closed stations, and judge holds each station's symbols until it can tell
 * that station from an echo of a louder one. finish does the same once more and decides with the
 * marks that remain. tracked_ carries each station's marks, held symbols and verdict from one call
 * to the next.
 */
#include "segment_skimmer.hpp"

#include <algorithm>
#include <cmath>

#include "channels.hpp"
#include "two_threads.hpp"

// Per channel: its skimmer and the symbols and closed ids that the skimmer fills on each push.
// collect and push empty them again.
struct SegmentSkimmer::Part {
  explicit Part(double rate) : skimmer(rate) {}
  LiveSkimmer skimmer;
  std::vector<ChannelSymbol> heard;
  std::vector<std::size_t> closed;
};

SegmentSkimmer::SegmentSkimmer(double rate) : bank_(rate) {
  // Each skimmer runs at the bank's sound rate, not the I/Q rate.
  for (std::size_t k = 0; k < bank_.channels(); ++k) parts_.push_back(std::make_unique<Part>(bank_.soundRate()));
  sound_.resize(bank_.channels());
}

SegmentSkimmer::~SegmentSkimmer() = default;

double SegmentSkimmer::keyingUnitSeconds() const { return parts_.front()->skimmer.keyingUnitSeconds(); }

// A channel's own band is half open, its lower edge in and its upper edge
// out: a station keying exactly on an edge (a round kHz, where the tone's
// peak lands on a bin of both channels) is read by the upper channel, not
// by neither.
bool SegmentSkimmer::owns(const ChannelState& state) const {
  // With spacing 1000 and centre 1500, a station at 1000 is owned (offset -500) and one at 2000 is
  // not (offset 500).
  const double offset = state.frequency - bank_.centreHz();
  return offset >= -bank_.spacingHz() / 2 && offset < bank_.spacingHz() / 2;
}

// A station's id in the segment: its id in its channel's skimmer, then the
// channel, so no two are alike.
std::size_t SegmentSkimmer::segmentId(std::size_t id, std::size_t k) const { return id * bank_.channels() + k; }

void SegmentSkimmer::collect(std::size_t k, const std::vector<ChannelState>& open,
                             std::vector<ChannelSymbol>& local, std::vector<ChannelSymbol>& fresh) const {
  // Symbols of stations that are not owned, or no longer open, are dropped.
  for (ChannelSymbol& symbol : local)
    for (const ChannelState& state : open)
      if (state.id == symbol.channel && owns(state)) {
        // With 8 channels, id 3 of channel 2 becomes 3 * 8 + 2 = 26. Since k is below the channel
        // count, no two ids collide.
        symbol.channel = segmentId(symbol.channel, k);
        fresh.push_back(symbol);
      }
  local.clear();
}

Alike SegmentSkimmer::echoes(std::size_t id, const Tracked& station) const {
  Alike judged = Alike::no;
  for (const auto& [otherId, other] : tracked_) {
    // Only a louder station with marks that is not itself an echo can be the original. Two
    // stations of equal power therefore never echo each other.
    if (otherId == id || other.judged == Tracked::Judged::echo || other.markPower <= station.markPower ||
        other.marks.empty())
      continue;
    std::vector<MarkSpan> marks;
    // Only this station's marks that start within the other's span, with kSameMarkMs of slack
    // after its last mark, are compared.
    for (const MarkSpan& mark : station.marks)
      if (mark.start >= other.marks.front().start && mark.start <= other.marks.back().start + kSameMarkMs)
        marks.push_back(mark);
    if (marks.size() < kLeastStationMarks) continue;
    // The result keeps the highest Alike by its declared order over all louder stations.
    judged = std::max(judged, keyedAlike(marks, std::vector<MarkSpan>(other.marks.begin(), other.marks.end())));
  }
  return judged;
}

void SegmentSkimmer::judge(std::vector<ChannelSymbol>& fresh, bool ending, std::vector<ChannelSymbol>& heard) {
  // Mark powers are refreshed first, so that echoes compares current levels. This also creates an
  // entry for each open station that has no symbols yet.
  for (const ChannelState& state : channels()) tracked_[state.id].markPower = state.markPower;
  double now = 0;
  for (const ChannelSymbol& symbol : fresh) {
    Tracked& station = tracked_[symbol.channel];
    station.marks.push_back({static_cast<double>(symbol.symbol.startMs), static_cast<double>(symbol.symbol.endMs)});
    station.held.push_back(symbol);
    // now is the latest fresh symbol start. With no fresh symbols it stays 0, and no marks are
    // dropped.
    now = std::max(now, static_cast<double>(symbol.symbol.startMs));
  }
  fresh.clear();
  // Marks older than kSurveySeconds before now are dropped, so judging uses only recent keying.
  for (auto& [id, station] : tracked_) {
    while (!station.marks.empty() && station.marks.front().start + kSurveySeconds * 1000.0 < now)
      station.marks.pop_front();
    // An echo's symbols are discarded for good, and a station with nothing held is not judged.
    if (station.held.empty() || station.judged == Tracked::Judged::echo) {
      station.held.clear();
      continue;
    }
    const bool enough = station.marks.size() >= kLeastStationMarks;
    // A station stays as judged while it is unsure whether it echoes another.
    if (enough || ending) {
      const Alike alike = echoes(id, station);
      // An unsure verdict leaves the station undecided, except when ending, where it counts as a
      // station.
      if (alike == Alike::yes)
        station.judged = Tracked::Judged::echo;
      else if (alike == Alike::no || ending)
        station.judged = Tracked::Judged::station;
    }
    // Undecided stations keep their symbols until a later push or finish decides.
    if (station.judged != Tracked::Judged::station) continue;
    heard.insert(heard.end(), station.held.begin(), station.held.end());
    station.held.clear();
  }
}

void SegmentSkimmer::push(std::span<const std::complex<float>> pairs, std::vector<ChannelSymbol>& heard,
                          std::vector<std::size_t>& closed) {
  for (std::vector<float>& sound : sound_) sound.clear();
  bank_.push(pairs, sound_);
  // Each task writes only its own Part and reads its own sound_ entry.
  onTwoThreads(parts_.size(), [&](std::size_t k) { parts_[k]->skimmer.push(sound_[k], parts_[k]->heard, parts_[k]->closed); });
  std::vector<ChannelSymbol> fresh;
  for (std::size_t k = 0; k < parts_.size(); ++k) {
    collect(k, parts_[k]->skimmer.channels(), parts_[k]->heard, fresh);
    for (const std::size_t id : parts_[k]->closed) {
      closed.push_back(segmentId(id, k));
      // A closed station's tracked state is erased, held symbols included.
      tracked_.erase(segmentId(id, k));
    }
    parts_[k]->closed.clear();
  }
  judge(fresh, false, heard);
}

void SegmentSkimmer::finish(std::vector<ChannelSymbol>& heard) {
  std::vector<ChannelSymbol> fresh;
  for (std::size_t k = 0; k < parts_.size(); ++k) {
    // Which stations a channel owns is asked before the end closes them.
    std::vector<ChannelSymbol> local;
    const std::vector<ChannelState> open = parts_[k]->skimmer.channels();
    parts_[k]->skimmer.finish(local);
    collect(k, open, local, fresh);
  }
  judge(fresh, true, heard);
}

std::vector<ChannelState> SegmentSkimmer::channels() const {
  std::vector<ChannelState> states;
  for (std::size_t k = 0; k < parts_.size(); ++k)
    for (ChannelState state : parts_[k]->skimmer.channels()) {
      if (!owns(state)) continue;
      // Moves the frequency from the channel's centre to the segment's: channel offset -3000,
      // station 1550 and centre 1500 give -2950.
      state.frequency = bank_.offsetHz(k) + state.frequency - bank_.centreHz();
      state.id = segmentId(state.id, k);
      const auto found = tracked_.find(state.id);
      // Stations judged echoes are hidden, while undecided ones are still listed.
      if (found != tracked_.end() && found->second.judged == Tracked::Judged::echo) continue;
      states.push_back(state);
    }
  return states;
}
