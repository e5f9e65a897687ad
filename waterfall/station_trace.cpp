/*
 * Builds a Trace from marks and their Morse reading: copyPieces splits the reading into text
 * pieces, and each piece is placed at the start time of its first mark.
 */
#include "station_trace.hpp"

#include "alphabet.hpp"
#include "copy_writer.hpp"

Trace traceOf(double frequency, std::vector<Trace::Span> marks, std::string_view morse,
              const std::vector<GapEvidence::Costs>& gapCosts, const Speller* speller) {
  Trace trace;
  trace.frequency = frequency;
  trace.marks = std::move(marks);
  for (CopyPiece& piece : copyPieces(morse, gapCosts, Alphabet::international(), speller))
    if (piece.firstSymbol < trace.marks.size())
      trace.copy.push_back({trace.marks[piece.firstSymbol].from, std::move(piece.text)});
  return trace;
}

Trace traceOf(const Station& station, double unitSeconds, const Speller* speller) {
  std::vector<Trace::Span> marks;
  double at = static_cast<double>(station.keying.start);
  for (std::size_t i = 0; i < station.keying.lengths.size(); ++i) {
    // Keying lengths alternate mark, gap, mark and so on, starting with a mark at keying.start, so
    // even indices are marks while at runs on through both. For example, start 10 with lengths {1,
    // 1, 3} gives marks at 10–11 and 12–15 units.
    if (i % 2 == 0) marks.push_back({at * unitSeconds, (at + station.keying.lengths[i]) * unitSeconds});
    at += station.keying.lengths[i];
  }
  return traceOf(station.frequency, std::move(marks), station.heard.morse, station.heard.gapCosts, speller);
}
