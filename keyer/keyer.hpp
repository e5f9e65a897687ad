#pragma once

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

// How a text is keyed into a recording.
struct KeyerSettings {
  double rate = 8000;         // samples per second
  double frequency = 700;     // Hz
  double wordsPerMinute = 20; // a dot lasts 1.2 / wordsPerMinute seconds
  double letterGap = 3;       // dots between letters
  double wordGap = 7;         // dots between words
  double jitter = 0;          // every mark and space lengthened or shortened by up to this fraction
  // Marks this share of their length, each space inside a letter longer by
  // what a dot lost (a keyer's weighting: 0.8 keys as unixcw's cw -k 40).
  double markShare = 1;
  double snrDecibels = std::numeric_limits<double>::infinity();  // the tone over white noise in a 500 Hz band
  double edge = 0.005;        // raised-cosine rise and fall, seconds
  double lead = 0.5;          // silence before and after, seconds
  std::uint32_t seed = 1;
};

// A keyed recording and where its marks lie (seconds from its start).
struct Keyed {
  std::vector<float> samples;
  std::vector<double> markStarts;
  std::vector<double> markLengths;
  double dotSeconds = 0;
};

// `text` (words separated by blanks) keyed as Morse in the international
// code: a sine tone at the settings' frequency, dots one dot long, dashes
// three, one dot between the symbols of a character, the settings' gaps
// between characters and words, each length scaled by a random factor
// within the jitter, and white noise at the given signal-to-noise ratio.
// Anything with no code is skipped.
Keyed keyText(std::string_view text, const KeyerSettings& settings);

// Writes `samples` as a 16-bit mono WAV file; false when it cannot.
bool writeWav(const std::string& path, const std::vector<float>& samples, double rate);
