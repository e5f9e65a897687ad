#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "gap_evidence.hpp"
#include "live_skimmer.hpp"
#include "speller.hpp"
#include "waterfall_picture.hpp"

// The traces of a band read as it comes: every channel's symbols kept as
// they are heard, each channel at the frequency it was last listed at.
// Memory grows with the copy, as a whole recording's stations' keyings do.
class BandTraces {
 public:
  // Keeps `heard` and the frequency of each channel in `channels` (a
  // channel no longer listed, closed, keeps the frequency it had last).
  void add(const std::vector<ChannelSymbol>& heard, const std::vector<ChannelState>& channels);
  // Each channel that gave a symbol, by its id: its marks (a keying unit
  // lasting `unitSeconds`) and its copy spelled by `speller` (may be null).
  std::vector<Trace> traces(double unitSeconds, const Speller* speller) const;

 private:
  struct Channel {
    std::vector<std::size_t> starts, ends;
    std::string morse;
    std::vector<GapEvidence::Costs> gapCosts;
  };
  std::map<std::size_t, Channel> channels_;
  std::map<std::size_t, double> frequencies_;  // of every channel listed, by id
};
