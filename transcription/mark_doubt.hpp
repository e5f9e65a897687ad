#pragma once

#include <cmath>
#include <cstddef>
#include <vector>

#include "certainty.hpp"
#include "timing.hpp"

// What taking a doubtful mark (isDoubtfulMark) the other way may cost at most.
inline const float kDoubtfulFlip = std::log((1 - kMarkDoubt) / kMarkDoubt);

// The cost of taking each mark heard the other way: the log of how much
// likelier its reading is, at most `senderSlip` (what a slip of the
// sender's costs). `doubtful` is increased by the count of doubtful marks.
std::vector<float> flipCosts(const Heard& heard, float senderSlip, std::size_t& doubtful);

// The cost of taking each mark heard as one the noise made (a slip of the
// added kind): the log of how much likelier the sound is with the key down
// all through it than up (nothing where it is no likelier), at most
// `senderSlip`. A mark that cost kDoubtfulFlip or less is doubtful (the
// sound gives it a chance in ten or more of being quiet): `doubtful` is
// increased by their count. Empty where the marks' odds were not heard.
std::vector<float> addCosts(const Heard& heard, float senderSlip, std::size_t& doubtful);
