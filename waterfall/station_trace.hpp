#pragma once

#include <string_view>
#include <vector>

#include "gap_evidence.hpp"
#include "skimmer.hpp"
#include "speller.hpp"
#include "waterfall_picture.hpp"

// The trace of a station at `frequency` whose marks, in order, were read
// as the symbols of `morse` (the costs of the gap before each symbol after
// the first in `gapCosts`): its copy written as CopyWriter writes it,
// spelled by `speller` (may be null), each piece where its first mark begins.
Trace traceOf(double frequency, std::vector<Trace::Span> marks, std::string_view morse,
              const std::vector<GapEvidence::Costs>& gapCosts, const Speller* speller);

// Where `station`'s marks and copy lie in time (a keying unit lasting
// `unitSeconds`).
Trace traceOf(const Station& station, double unitSeconds, const Speller* speller);
