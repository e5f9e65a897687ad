#include "band_lines.hpp"

#include <algorithm>
#include <cstdio>

#include "on_air_tokens.hpp"

BandLines::BandLines(const Speller* speller, bool spots, double msSeconds)
    : speller_(speller), spots_(spots), msSeconds_(msSeconds) {}

std::vector<std::string> BandLines::update(const std::vector<ChannelSymbol>& heard,
                                           const std::vector<std::size_t>& closed,
                                           const std::vector<ChannelState>& open) {
  std::vector<std::string> lines;
  for (const ChannelState& state : open) stations_.try_emplace(state.id, speller_).first->second.state = state;
  for (const ChannelSymbol& symbol : heard) {
    heardAny_ = true;
    Station& station = stations_.try_emplace(symbol.channel, speller_).first->second;
    const std::string text = station.copy.push(symbol.symbol.symbol, symbol.symbol.gapBefore);
    add(station, text, lines);
    // A push writes the run before the symbol, which starts the next.
    if (!text.empty() || !station.runOpen) station.runStartMs = symbol.symbol.startMs;
    station.runOpen = true;
  }
  for (const ChannelState& state : open) {
    Station& station = stations_.at(state.id);
    if (!state.heardAny || state.dotMs <= 0 || state.settledMs <= state.lastMarkEndMs) continue;
    const std::size_t quiet = state.settledMs - state.lastMarkEndMs;
    const std::string text = station.copy.silence(static_cast<double>(quiet) / state.dotMs);
    add(station, text, lines);
    if (!text.empty()) station.runOpen = false;
    if (quiet >= kLineEndsAfterQuietMs) endLine(station, lines);
  }
  for (const std::size_t id : closed) {
    const auto found = stations_.find(id);
    if (found == stations_.end()) continue;
    add(found->second, found->second.copy.finish(), lines);
    endLine(found->second, lines);
    stations_.erase(found);
  }
  return lines;
}

std::vector<std::string> BandLines::finish(const std::vector<ChannelSymbol>& heard,
                                           const std::vector<ChannelState>& open) {
  std::vector<std::string> lines = update(heard, {}, open);
  // By frequency, as the file skimmer writes them.
  std::vector<std::pair<double, std::size_t>> order;
  for (const auto& [id, station] : stations_) order.emplace_back(station.state.frequency, id);
  std::sort(order.begin(), order.end());
  std::vector<std::size_t> ids;
  for (const auto& [frequency, id] : order) ids.push_back(id);
  for (const std::string& line : update({}, ids, {})) lines.push_back(line);
  return lines;
}

void BandLines::add(Station& station, const std::string& text, std::vector<std::string>& lines) {
  if (text.empty()) return;
  const bool wordEnds = text.front() == ' ';
  if (wordEnds && station.line.size() >= kLongestLine) endLine(station, lines);
  std::string rest = text;
  if (station.line.empty()) {
    rest.erase(0, rest.find_first_not_of(' ') == std::string::npos ? rest.size() : rest.find_first_not_of(' '));
    if (rest.empty()) return;
    station.lineStartMs = station.runStartMs;
  } else if (wordEnds && spots_) {
    spot(station, station.line.substr(station.line.rfind(' ') == std::string::npos ? 0 : station.line.rfind(' ') + 1),
         lines);
  }
  station.line += rest;
}

void BandLines::endLine(Station& station, std::vector<std::string>& lines) {
  if (station.line.empty()) return;
  const ChannelState& state = station.state;
  if (spots_) {
    spot(station, station.line.substr(station.line.rfind(' ') == std::string::npos ? 0 : station.line.rfind(' ') + 1),
         lines);
  } else {
    char head[96];
    std::snprintf(head, sizeof head, "%8.1f s %5.0f Hz %3.0f wpm %3.0f dB  ",
                  static_cast<double>(station.lineStartMs) * msSeconds_, state.frequency, state.wordsPerMinute, state.snrDecibels);
    lines.push_back(head + station.line + "\n");
  }
  station.line.clear();
}

void BandLines::spot(Station& station, const std::string& token, std::vector<std::string>& lines) {
  if (!hasCallsignShape(token) || std::find(station.spotted.begin(), station.spotted.end(), token) != station.spotted.end())
    return;
  station.spotted.push_back(token);
  const ChannelState& state = station.state;
  char line[128];
  std::snprintf(line, sizeof line, "%8.1f s %5.0f Hz  %-10s %3.0f wpm %3.0f dB\n",
                static_cast<double>(station.lineStartMs) * msSeconds_, state.frequency, token.c_str(),
                state.wordsPerMinute, state.snrDecibels);
  lines.push_back(line);
}
