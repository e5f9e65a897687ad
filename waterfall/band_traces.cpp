/*
 * Collects each channel's symbols as they arrive and later turns them into traces. add appends
 * each symbol's code, unit times and gap costs to its channel and records the frequency of every
 * listed channel. traces converts the stored unit times to seconds and hands each channel to
 * traceOf.
 */
#include "band_traces.hpp"

#include "station_trace.hpp"

void BandTraces::add(const std::vector<ChannelSymbol>& heard, const std::vector<ChannelState>& channels) {
  for (const ChannelState& state : channels) frequencies_[state.id] = state.frequency;
  for (const ChannelSymbol& symbol : heard) {
    Channel& channel = channels_[symbol.channel];
    // Gap costs hold one entry per gap between symbols, so a channel's first symbol adds none;
    // gapCosts stays one shorter than starts.
    if (!channel.morse.empty()) channel.gapCosts.push_back(symbol.symbol.gapBefore);
    channel.morse += symbol.symbol.symbol;
    channel.starts.push_back(symbol.symbol.startMs);
    channel.ends.push_back(symbol.symbol.endMs);
  }
}

std::vector<Trace> BandTraces::traces(double unitSeconds, const Speller* speller) const {
  std::vector<Trace> traces;
  for (const auto& [id, channel] : channels_) {
    std::vector<Trace::Span> marks;
    for (std::size_t i = 0; i < channel.starts.size(); ++i)
      marks.push_back({static_cast<double>(channel.starts[i]) * unitSeconds,
                       static_cast<double>(channel.ends[i]) * unitSeconds});
    // A channel that gave symbols but was never listed is traced at frequency 0.
    const auto frequency = frequencies_.find(id);
    traces.push_back(traceOf(frequency == frequencies_.end() ? 0 : frequency->second, std::move(marks), channel.morse,
                             channel.gapCosts, speller));
  }
  return traces;
}
