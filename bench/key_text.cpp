// Keys a text into a Morse recording (a WAV file) for the listening
// benchmark and for making test recordings.
// Usage: key_text TEXT OUT.wav [--rate HZ] [--frequency HZ] [--wpm W] [--letter-gap DOTS]
//                 [--word-gap DOTS] [--jitter FRACTION] [--snr DB] [--seed N]
// Prints the dot length in seconds.

#include <cstdio>
#include <cstdlib>
#include <string>

#include "keyer.hpp"

namespace {

double option(int argc, char** argv, const char* name, double fallback) {
  for (int i = 3; i + 1 < argc; ++i)
    if (std::string(argv[i]) == name) return std::strtod(argv[i + 1], nullptr);
  return fallback;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: key_text TEXT OUT.wav [options]\n");
    return 2;
  }
  KeyerSettings settings;
  settings.rate = option(argc, argv, "--rate", settings.rate);
  settings.frequency = option(argc, argv, "--frequency", settings.frequency);
  settings.wordsPerMinute = option(argc, argv, "--wpm", settings.wordsPerMinute);
  settings.letterGap = option(argc, argv, "--letter-gap", settings.letterGap);
  settings.wordGap = option(argc, argv, "--word-gap", settings.wordGap);
  settings.jitter = option(argc, argv, "--jitter", settings.jitter);
  settings.snrDecibels = option(argc, argv, "--snr", settings.snrDecibels);
  settings.seed = static_cast<std::uint32_t>(option(argc, argv, "--seed", settings.seed));
  const Keyed keyed = keyText(argv[1], settings);
  if (!writeWav(argv[2], keyed.samples, settings.rate)) {
    std::fprintf(stderr, "key_text: cannot write %s\n", argv[2]);
    return 1;
  }
  std::printf("%.4f\n", keyed.dotSeconds);
  return 0;
}
