#pragma once

#include <complex>
#include <deque>
#include <map>
#include <memory>
#include <span>
#include <vector>

#include "channel_bank.hpp"
#include "live_skimmer.hpp"

// The live skimmer for a band segment's I/Q: the ChannelBank splits it into
// channels, and a LiveSkimmer reads each channel's sound. A station is read
// by the channel whose own band holds it (within half a spacing of its
// centre); the others, which hear it weakened at their edges, give nothing
// of it. A station whose marks start with those of a louder station
// anywhere in the segment is its echo (a receiver's image or mixing
// product) and gives nothing: each station's symbols are held until it has
// kLeastStationMarks marks to judge it by. The channels' skimmers share
// the work between two threads.
class SegmentSkimmer {
 public:
  // `rate`: I/Q pairs a second.
  explicit SegmentSkimmer(double rate);
  ~SegmentSkimmer();
  SegmentSkimmer(const SegmentSkimmer&) = delete;
  SegmentSkimmer& operator=(const SegmentSkimmer&) = delete;

  // As LiveSkimmer::push, for I/Q pairs; channel ids are the segment's own.
  void push(std::span<const std::complex<float>> pairs, std::vector<ChannelSymbol>& heard,
            std::vector<std::size_t>& closed);
  void finish(std::vector<ChannelSymbol>& heard);
  // The stations open now, their frequencies in Hz from the segment's
  // centre (below it, negative).
  std::vector<ChannelState> channels() const;
  double keyingUnitSeconds() const;
  std::size_t channelCount() const { return bank_.channels(); }

 private:
  struct Part;
  // A station of the segment as it is judged.
  struct Tracked {
    std::deque<MarkSpan> marks;  // its latest marks (ms)
    std::vector<ChannelSymbol> held;
    enum class Judged { not_yet, station, echo } judged = Judged::not_yet;
    double markPower = 0;
  };
  // Channel `k`'s station `state` lies in k's own band.
  bool owns(const ChannelState& state) const;
  std::size_t segmentId(std::size_t id, std::size_t k) const;
  // Channel k's symbols `local` of the stations it owns among `open` (its
  // skimmer's), under the segment's ids, into `fresh`.
  void collect(std::size_t k, const std::vector<ChannelState>& open, std::vector<ChannelSymbol>& local,
               std::vector<ChannelSymbol>& fresh) const;
  // Passes on the symbols of stations judged no echo (`ending`: judging
  // those with too few marks by what they have).
  void judge(std::vector<ChannelSymbol>& fresh, bool ending, std::vector<ChannelSymbol>& heard);
  // Whether station `id` keys as a louder one does (its worst case over them).
  Alike echoes(std::size_t id, const Tracked& station) const;

  ChannelBank bank_;
  std::vector<std::unique_ptr<Part>> parts_;
  std::vector<std::vector<float>> sound_;
  std::map<std::size_t, Tracked> tracked_;
};
