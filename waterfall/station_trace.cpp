#include "station_trace.hpp"

#include "alphabet.hpp"
#include "copy_writer.hpp"

Trace traceOf(const Station& station, double unitSeconds, const Speller* speller) {
  Trace trace;
  trace.frequency = station.frequency;
  std::vector<double> markStarts;
  double at = static_cast<double>(station.keying.start);
  for (std::size_t i = 0; i < station.keying.lengths.size(); ++i) {
    if (i % 2 == 0) {
      markStarts.push_back(at * unitSeconds);
      trace.marks.push_back({at * unitSeconds, (at + station.keying.lengths[i]) * unitSeconds});
    }
    at += station.keying.lengths[i];
  }
  for (CopyPiece& piece :
       copyPieces(station.heard.morse, station.heard.gapCosts, Alphabet::international(), speller))
    if (piece.firstSymbol < markStarts.size())
      trace.copy.push_back({markStarts[piece.firstSymbol], std::move(piece.text)});
  return trace;
}
