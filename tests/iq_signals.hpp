#pragma once

// I/Q made for the tests: keyed stations placed in a band segment.

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <string>
#include <vector>

#include "keyer.hpp"

// e^(2 pi i f t), its phase reduced in double precision: a float's phase
// error at a million radians would spread the tone over the band.
inline std::complex<float> turn(double frequency, double seconds) {
  const double cycles = frequency * seconds;
  return std::polar(1.0f, static_cast<float>(2 * std::numbers::pi * (cycles - std::floor(cycles))));
}

// `text` keyed at `wpm` as I/Q at `rate`, `offset` Hz from the centre: the
// keyer's marks, their edges raised cosines, as a complex tone of `level`,
// the first `lead` seconds in.
inline std::vector<std::complex<float>> keyedPairs(const std::string& text, double wpm, double rate, double offset,
                                                   double level, double seconds, double lead = 0.5) {
  KeyerSettings settings;
  settings.wordsPerMinute = wpm;
  settings.lead = lead;
  const Keyed keyed = keyText(text, settings);
  std::vector<std::complex<float>> pairs(static_cast<std::size_t>(seconds * rate));
  const double edge = settings.edge;
  for (std::size_t m = 0; m < keyed.markStarts.size(); ++m) {
    const double from = keyed.markStarts[m], to = from + keyed.markLengths[m];
    for (auto n = static_cast<std::size_t>(from * rate); n < pairs.size() && n < (to + edge) * rate; ++n) {
      const double t = static_cast<double>(n) / rate;
      const double rise = std::min(1.0, (t - from) / edge), fall = std::min(1.0, (to + edge - t) / edge);
      const double gain = 0.5 - 0.5 * std::cos(std::numbers::pi * std::clamp(std::min(rise, fall), 0.0, 1.0));
      pairs[n] += static_cast<float>(level * gain) * turn(offset, t);
    }
  }
  return pairs;
}

