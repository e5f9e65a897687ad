/*
 * Synthesises a keyed Morse tone from text, with optional noise, and writes samples to a 16-bit
 * mono WAV file. keyText works in two passes: it first lays out mark starts and lengths from the
 * international alphabet, jittering each duration, then renders each mark as a sine with
 * raised-cosine edges into a silent buffer. One seeded generator feeds both the jitter and the
 * noise, so a seed fixes the whole output.
 */
#include "keyer.hpp"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>

#include "alphabet.hpp"

Keyed keyText(std::string_view text, const KeyerSettings& settings) {
  std::mt19937 random(settings.seed);
  std::uniform_real_distribution<double> waver(1 - settings.jitter, 1 + settings.jitter);
  Keyed keyed;
  // The dot length in seconds: at 20 words per minute, 1.2 / 20 = 0.06 s.
  keyed.dotSeconds = 1.2 / settings.wordsPerMinute;
  const double dot = keyed.dotSeconds;
  // The marks, then the samples.
  double at = settings.lead;
  bool wordStart = true;
  bool letterStart = true;
  for (std::size_t next = 0; next < text.size();) {
    const MorseCharacter* character = Alphabet::international().characterAt(text.substr(next));
    if (character == nullptr) {
      wordStart = wordStart || text[next] == ' ';
      ++next;
      continue;
    }
    next += character->text.size();
    const std::string_view code = character->code;
    // Before each character after the first, a gap of wordGap or letterGap dots, less the dot
    // already added after the previous character.
    if (!keyed.markStarts.empty()) at += dot * waver(random) * (wordStart ? settings.wordGap : settings.letterGap) - dot;
    wordStart = false;
    letterStart = true;
    for (char symbol : code) {
      // At a mark share of 1 this is a one-dot space; a shorter share lengthens it so that a dot
      // and the space after it still span two dots.
      if (!letterStart) at += dot * (2 - settings.markShare) * waver(random);
      letterStart = false;
      const double length = dot * (symbol == '-' ? 3 : 1) * settings.markShare * waver(random);
      keyed.markStarts.push_back(at);
      keyed.markLengths.push_back(length);
      at += length;
    }
    at += dot;  // taken back before the next letter: gaps count from the mark's end
  }
  const double total = at + settings.lead;
  keyed.samples.assign(static_cast<std::size_t>(total * settings.rate), 0.0f);
  constexpr double kAmplitude = 0.5;
  // Each edge rises (or falls) over `edge` seconds centred on the mark's
  // start (or end), so that the tone is at half its amplitude there.
  for (std::size_t m = 0; m < keyed.markStarts.size(); ++m) {
    const double from = keyed.markStarts[m] - settings.edge / 2;
    const double to = keyed.markStarts[m] + keyed.markLengths[m] + settings.edge / 2;
    const auto first = static_cast<std::size_t>(std::max(0.0, from) * settings.rate);
    // The last mark's falling edge may reach past the trailing lead, so the range is cut at the
    // buffer's end.
    const auto last = std::min(keyed.samples.size(), static_cast<std::size_t>(to * settings.rate));
    for (std::size_t i = first; i < last; ++i) {
      const double t = static_cast<double>(i) / settings.rate;
      const double fromEdge = std::min(t - from, to - t);
      const double shape = fromEdge >= settings.edge ? 1.0 : 0.5 - 0.5 * std::cos(std::numbers::pi * fromEdge / settings.edge);
      keyed.samples[i] = static_cast<float>(kAmplitude * shape * std::sin(2 * std::numbers::pi * settings.frequency * t));
    }
  }
  if (std::isfinite(settings.snrDecibels)) {
    // The tone's power is a^2 / 2; white noise of variance v spreads it
    // over rate / 2 Hz, so a 500 Hz band holds v * 500 / (rate / 2).
    const double inBand = kAmplitude * kAmplitude / 2 / std::pow(10.0, settings.snrDecibels / 10);
    // Example: at 10 dB and 8000 Hz, inBand is 0.125 / 10 = 0.0125 and the variance 0.0125 * 4000
    // / 500 = 0.1, a deviation near 0.32.
    std::normal_distribution<double> noise(0.0, std::sqrt(inBand * settings.rate / 2 / 500));
    for (float& sample : keyed.samples) sample = static_cast<float>(std::clamp(sample + noise(random), -1.0, 1.0));
  }
  return keyed;
}

bool writeWav(const std::string& path, const std::vector<float>& samples, double rate) {
  SF_INFO info{};
  info.samplerate = static_cast<int>(rate);
  info.channels = 1;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  if (file == nullptr) return false;
  const sf_count_t written = sf_writef_float(file, samples.data(), static_cast<sf_count_t>(samples.size()));
  // The file is closed even after a short write; true only when every frame was written and the
  // close succeeded.
  return sf_close(file) == 0 && written == static_cast<sf_count_t>(samples.size());
}
