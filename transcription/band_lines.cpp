/*
 * Keeps one StationLines per channel id, created when the id first appears, and turns each
 * update's channel states, settled symbols, settled quiet and closed ids into finished CopyLines.
 * Inside update the order matters. A sender change ends its line before the new symbols land, and
 * symbols come before the quiet that follows them. A closed channel's rest is written only after
 * its last symbols. finish runs a last update, then closes every remaining station in order of
 * frequency.
 */
#include "band_lines.hpp"

#include <algorithm>

BandLines::BandLines(const Speller* speller, double msSeconds) : speller_(speller), msSeconds_(msSeconds) {}

BandLines::Station& BandLines::stationOf(std::size_t id) {
  // An id already present keeps its lines and counters; the freshly built Station is then
  // discarded.
  return stations_.try_emplace(id, Station{StationLines(speller_, msSeconds_)}).first->second;
}

std::vector<CopyLine> BandLines::update(const std::vector<ChannelSymbol>& heard,
                                           const std::vector<std::size_t>& closed,
                                           const std::vector<ChannelState>& open) {
  std::vector<CopyLine> lines;
  for (const ChannelState& state : open) {
    Station& station = stationOf(state.id);
    // Another sender keying in turn starts its own line, tagged with its
    // speed and level; the line before keeps its own.
    const StationTag tag{state.frequency, state.wordsPerMinute, state.snrDecibels};
    // A new station starts with sendersTaken 0, so a first state with 0 only sets the tag, while
    // one with 1 opens a new sender's line.
    if (state.sendersTaken != station.sendersTaken)
      station.lines.nextSender(tag, lines);
    else
      station.lines.tag(tag);
    station.sendersTaken = state.sendersTaken;
    station.frequency = state.frequency;
  }
  for (const ChannelSymbol& symbol : heard) {
    heardAny_ = true;
    stationOf(symbol.channel).lines.symbol(symbol.symbol, lines);
  }
  // Quiet is told only where something was heard and settled sound reaches past the last mark:
  // settled at 5200 ms with the last mark ending at 4800 ms gives 400 ms. at() relies on the first
  // loop having created every open id.
  for (const ChannelState& state : open)
    if (state.heardAny && state.settledMs > state.lastMarkEndMs)
      stations_.at(state.id).lines.quiet(state.settledMs - state.lastMarkEndMs, state.dotMs, state.wordEndsAfterMs,
                                         lines);
  for (const std::size_t id : closed) {
    const auto found = stations_.find(id);
    // A closed id never seen is skipped.
    if (found == stations_.end()) continue;
    found->second.lines.finish(lines);
    stations_.erase(found);
  }
  return lines;
}

std::vector<CopyLine> BandLines::finish(const std::vector<ChannelSymbol>& heard,
                                           const std::vector<ChannelState>& open) {
  std::vector<CopyLine> lines = update(heard, {}, open);
  // By frequency, as the file skimmer writes them.
  std::vector<std::pair<double, std::size_t>> order;
  // Pairs sort by frequency, then by id where two frequencies are equal.
  for (const auto& [id, station] : stations_) order.emplace_back(station.frequency, id);
  std::sort(order.begin(), order.end());
  std::vector<std::size_t> ids;
  for (const auto& [frequency, id] : order) ids.push_back(id);
  // An update with only closed ids writes each station's rest and erases it, leaving stations_
  // empty.
  for (CopyLine& line : update({}, ids, {})) lines.push_back(std::move(line));
  return lines;
}
