/*
 * Runs a CopyWriter for one station and cuts its text into CopyLines. add joins written text onto
 * the open line, and endLine emits it stamped with the start of its first run. runStartMs_ and
 * runOpen_ track where the unwritten run began, since a push writes the run that ended before its
 * symbol. linesOfStation replays a recording's marks and spaces through the same calls, switching
 * tag and timing at each sender's first mark.
 */
#include "station_lines.hpp"

#include <algorithm>
#include <cstdio>


std::string copyLineText(const CopyLine& line, bool radio) {
  // snprintf truncates any head longer than the buffer.
  char head[96];
  // With radio, 7023500 Hz is written as 7023.50 kHz.
  if (radio)
    std::snprintf(head, sizeof head, "%8.1f s %10.2f kHz %3.0f wpm %3.0f dB  ", line.seconds, line.tag.frequency / 1000,
                  line.tag.wordsPerMinute, line.tag.snrDecibels);
  else
    std::snprintf(head, sizeof head, "%8.1f s %5.0f Hz %3.0f wpm %3.0f dB  ", line.seconds, line.tag.frequency,
                  line.tag.wordsPerMinute, line.tag.snrDecibels);
  return head + line.text + "\n";
}

StationLines::StationLines(const Speller* speller, double msSeconds)
    : copy_(Alphabet::international(), speller), msSeconds_(msSeconds) {}

void StationLines::symbol(const HeardSymbol& symbol, std::vector<CopyLine>& lines) {
  heardAny_ = true;
  const std::string text = copy_.push(symbol.symbol, symbol.gapBefore);
  add(text, lines);
  // A push writes the run before the symbol, which starts the next.
  if (!text.empty() || !runOpen_) runStartMs_ = symbol.startMs;
  runOpen_ = true;
}

void StationLines::quiet(std::size_t quietMs, double dotMs, double wordEndsAfterMs, std::vector<CopyLine>& lines) {
  // Nothing happens before any symbol, without a dot length, or with no quiet.
  if (!heardAny_ || dotMs <= 0 || quietMs == 0) return;
  const std::string text =
      copy_.silence(static_cast<double>(quietMs) / dotMs, wordEndsAfterDots(wordEndsAfterMs, dotMs));
  add(text, lines);
  // The silence wrote the run, so the next symbol starts a new one.
  if (!text.empty()) runOpen_ = false;
  // 2000 ms or more of quiet ends the line, even though the word may not be known to have ended.
  if (quietMs >= kLineEndsAfterQuietMs) endLine(lines);
}

void StationLines::nextSender(const StationTag& tag, std::vector<CopyLine>& lines) {
  endLine(lines);
  tag_ = tag;
}

void StationLines::finish(std::vector<CopyLine>& lines) {
  add(copy_.finish(), lines);
  endLine(lines);
}

void StationLines::add(const std::string& text, std::vector<CopyLine>& lines) {
  if (text.empty()) return;
  const bool wordEnds = text.front() == ' ';
  // A long line ends only where a word ends, so it can pass kLongestLine by the rest of a word.
  if (wordEnds && line_.size() >= kLongestLine) endLine(lines);
  std::string rest = text;
  if (line_.empty()) {
    // Blanks at a line's start are dropped; text of blanks only adds nothing.
    rest.erase(0, rest.find_first_not_of(' ') == std::string::npos ? rest.size() : rest.find_first_not_of(' '));
    if (rest.empty()) return;
    // The line takes its time from the run its first text came from.
    lineStartMs_ = runStartMs_;
  }
  line_ += rest;
}

void StationLines::endLine(std::vector<CopyLine>& lines) {
  if (line_.empty()) return;
  // Milliseconds times msSeconds give seconds: 1500 at 0.001 is 1.5 s.
  lines.push_back({static_cast<double>(lineStartMs_) * msSeconds_, tag_, line_});
  line_.clear();
}

std::vector<CopyLine> linesOfStation(const Station& station, const Speller* speller, double msSeconds) {
  StationLines copy(speller, msSeconds);
  copy.tag({station.frequency, station.heard.wordsPerMinute(), station.snrDecibels});
  std::vector<CopyLine> lines;
  const Heard& heard = station.heard;
  const Keying& keying = station.keying;
  double dotMs = heard.dotSeconds / msSeconds, wordEndsAfterMs = heard.wordEndsAfterSeconds() / msSeconds;
  auto sender = heard.senders.begin();
  double at = static_cast<double>(keying.start);
  // Stops at the shorter of the symbols and the keying's marks.
  for (std::size_t i = 0; i < heard.morse.size() && i < keying.marks(); ++i) {
    if (sender != heard.senders.end() && sender->firstMark == i) {
      const auto k = static_cast<std::size_t>(sender - heard.senders.begin());
      // A sender without its own signal-to-noise ratio takes the station's.
      const double snr = k < station.senderSnrDecibels.size() ? station.senderSnrDecibels[k] : station.snrDecibels;
      copy.nextSender({station.frequency, sender->wordsPerMinute(), snr}, lines);
      dotMs = sender->dotSeconds / msSeconds;
      wordEndsAfterMs = sender->wordEndsAfterSeconds() / msSeconds;
      ++sender;
    }
    const auto startMs = static_cast<std::size_t>(at);
    at += keying.mark(i);
    const GapEvidence::Costs gapBefore = i == 0 ? GapEvidence::Costs{0, 0, 0} : heard.gapCosts[i - 1];
    copy.symbol({heard.morse[i], heard.dashProbability[i], gapBefore, startMs, static_cast<std::size_t>(at)}, lines);
    // No quiet follows the last mark; finish writes the rest.
    if (i + 1 < keying.marks()) {
      copy.quiet(static_cast<std::size_t>(keying.spaceAfter(i)), dotMs, wordEndsAfterMs, lines);
      at += keying.spaceAfter(i);
    }
  }
  copy.finish(lines);
  return lines;
}
