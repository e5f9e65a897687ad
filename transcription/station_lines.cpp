#include "station_lines.hpp"

#include <algorithm>
#include <cstdio>

#include "on_air_tokens.hpp"

StationLines::StationLines(const Speller* speller, bool spots, double msSeconds)
    : copy_(Alphabet::international(), speller), spots_(spots), msSeconds_(msSeconds) {}

void StationLines::symbol(const HeardSymbol& symbol, std::vector<std::string>& lines) {
  heardAny_ = true;
  const std::string text = copy_.push(symbol.symbol, symbol.gapBefore);
  add(text, lines);
  // A push writes the run before the symbol, which starts the next.
  if (!text.empty() || !runOpen_) runStartMs_ = symbol.startMs;
  runOpen_ = true;
}

void StationLines::quiet(std::size_t quietMs, double dotMs, std::vector<std::string>& lines) {
  if (!heardAny_ || dotMs <= 0 || quietMs == 0) return;
  const std::string text = copy_.silence(static_cast<double>(quietMs) / dotMs);
  add(text, lines);
  if (!text.empty()) runOpen_ = false;
  if (quietMs >= kLineEndsAfterQuietMs) endLine(lines);
}

void StationLines::finish(std::vector<std::string>& lines) {
  add(copy_.finish(), lines);
  endLine(lines);
}

void StationLines::add(const std::string& text, std::vector<std::string>& lines) {
  if (text.empty()) return;
  const bool wordEnds = text.front() == ' ';
  if (wordEnds && line_.size() >= kLongestLine) endLine(lines);
  std::string rest = text;
  if (line_.empty()) {
    rest.erase(0, rest.find_first_not_of(' ') == std::string::npos ? rest.size() : rest.find_first_not_of(' '));
    if (rest.empty()) return;
    lineStartMs_ = runStartMs_;
  } else if (wordEnds && spots_) {
    spotLastWord(lines);
  }
  line_ += rest;
}

void StationLines::endLine(std::vector<std::string>& lines) {
  if (line_.empty()) return;
  if (spots_) {
    spotLastWord(lines);
  } else {
    char head[96];
    std::snprintf(head, sizeof head, "%8.1f s %5.0f Hz %3.0f wpm %3.0f dB  ",
                  static_cast<double>(lineStartMs_) * msSeconds_, tag_.frequency, tag_.wordsPerMinute,
                  tag_.snrDecibels);
    lines.push_back(head + line_ + "\n");
  }
  line_.clear();
}

void StationLines::spotLastWord(std::vector<std::string>& lines) {
  const std::string token = line_.substr(line_.rfind(' ') == std::string::npos ? 0 : line_.rfind(' ') + 1);
  if (!hasCallsignShape(token) || std::find(spotted_.begin(), spotted_.end(), token) != spotted_.end()) return;
  spotted_.push_back(token);
  char line[128];
  std::snprintf(line, sizeof line, "%8.1f s %5.0f Hz  %-10s %3.0f wpm %3.0f dB\n",
                static_cast<double>(lineStartMs_) * msSeconds_, tag_.frequency, token.c_str(), tag_.wordsPerMinute,
                tag_.snrDecibels);
  lines.push_back(line);
}

std::vector<std::string> linesOfStation(const Station& station, const Speller* speller, bool spots,
                                        double msSeconds) {
  StationLines copy(speller, spots, msSeconds);
  copy.tag({station.frequency, station.heard.wordsPerMinute(), station.snrDecibels});
  std::vector<std::string> lines;
  const Heard& heard = station.heard;
  const Keying& keying = station.keying;
  const double dotMs = heard.dotSeconds / msSeconds;
  double at = static_cast<double>(keying.start);
  for (std::size_t i = 0; i < heard.morse.size() && i < keying.marks(); ++i) {
    const auto startMs = static_cast<std::size_t>(at);
    at += keying.mark(i);
    const GapEvidence::Costs gapBefore = i == 0 ? GapEvidence::Costs{0, 0, 0} : heard.gapCosts[i - 1];
    copy.symbol({heard.morse[i], heard.dashProbability[i], gapBefore, startMs, static_cast<std::size_t>(at)}, lines);
    if (i + 1 < keying.marks()) {
      copy.quiet(static_cast<std::size_t>(keying.spaceAfter(i)), dotMs, lines);
      at += keying.spaceAfter(i);
    }
  }
  copy.finish(lines);
  return lines;
}
