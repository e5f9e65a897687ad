#pragma once

#include "skimmer.hpp"
#include "speller.hpp"
#include "waterfall_picture.hpp"

// Where `station`'s marks and copy lie in time (a keying unit lasting
// `unitSeconds`), its copy written as CopyWriter writes it, spelled by
// `speller` (may be null).
Trace traceOf(const Station& station, double unitSeconds, const Speller* speller);
