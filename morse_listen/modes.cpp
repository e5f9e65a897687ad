/*
 * Helpers the listening modes share: a bounded number parse, a name as messages show it, the error
 * for a recording that yields no Morse, and one way to open a recording, raw or by its own format.
 */
#include "modes.hpp"

#include <cerrno>
#include <cstdlib>

std::optional<double> numberIn(const std::string& text, double least, double most) {
  char* end = nullptr;
  errno = 0;
  const double value = std::strtod(text.c_str(), &end);
  // Refuses empty text, trailing characters, overflow reported through errno, and values out of
  // range; the negated test also refuses NaN, which fails both comparisons.
  if (text.empty() || *end != '\0' || errno != 0 || !(value >= least && value <= most)) return std::nullopt;
  return value;
}

std::string quoted(const std::string& name) { return name == "-" ? "standard input" : "\"" + name + "\""; }

AudioError nothingHeard(Hearing hearing, const std::string& source) {
  switch (hearing) {
    case Hearing::noSound: return AudioError(source + " holds no sound");
    case Hearing::silence: return AudioError(source + " is silent");
    case Hearing::noTone: return AudioError(source + " holds no steady tone");
    // heard and noMarks both reach the closing message.
    case Hearing::heard:
    case Hearing::noMarks: break;
  }
  return AudioError(source + " holds a tone but no Morse marks");
}

AudioSource openAudio(const std::string& name, const std::optional<RawFormat>& raw, bool live) {
  return raw ? AudioSource::openRaw(name, quoted(name), *raw) : AudioSource::open(name, quoted(name), live);
}
