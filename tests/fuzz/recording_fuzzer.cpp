// Fuzzes listening: whatever the bytes, a recording is read or refused
// with an AudioError, and what is read goes through the whole listening
// (tone, level, keying, timing) without a crash: marks are dots and
// dashes, one gap reading per space, each a probability.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "keying.hpp"
#include "recording.hpp"
#include "timing.hpp"
#include "tone.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Recording recording;
  try {
    recording = decodeRecording(std::string(reinterpret_cast<const char*>(data), size), "\"fuzz\"");
  } catch (const AudioError&) {
    return 0;
  }
  if (recording.samples.empty() || recording.rate <= 0) std::abort();
  for (float sample : recording.samples)
    if (!(sample >= -1.0f && sample <= 1.0f)) std::abort();
  if (recording.samples.size() > 400000 || isSilent(recording)) return 0;
  const std::optional<Tone> tone = findTone(recording);
  // Without a tone, the keying is still read at some frequency the
  // recording can hold: 700 Hz, or a quarter of a low sample rate.
  const double frequency = tone ? tone->frequency : std::min(700.0, recording.rate / 4);
  if (!(frequency > 0 && frequency < recording.rate / 2)) std::abort();
  for (double window : {0.005, 0.02}) {
    const Keying keying = withoutGlitches(keyingOf(toneLevel(recording, frequency, window)), 3);
    const Heard heard = readKeying(keying);
    if (heard.morse.find_first_not_of(".-") != std::string::npos) std::abort();
    if (!heard.morse.empty() && heard.gapCosts.size() + 1 != heard.morse.size()) std::abort();
    for (const auto& costs : heard.gapCosts) {
      double total = 0;
      for (float cost : costs) total += std::exp(-cost);
      if (!(std::abs(total - 1) < 1e-3)) std::abort();
    }
  }
  return 0;
}
