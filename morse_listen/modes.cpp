#include "modes.hpp"

std::string quoted(const std::string& name) { return name == "-" ? "standard input" : "\"" + name + "\""; }

AudioError nothingHeard(Unheard unheard, const std::string& source) {
  switch (unheard) {
    case Unheard::noSound: return AudioError(source + " holds no sound");
    case Unheard::silence: return AudioError(source + " is silent");
    case Unheard::noTone: return AudioError(source + " holds no steady tone");
    case Unheard::nothing:
    case Unheard::noMarks: break;
  }
  return AudioError(source + " holds a tone but no Morse marks");
}

AudioSource openAudio(const std::string& name, const std::optional<RawFormat>& raw, bool live) {
  return raw ? AudioSource::openRaw(name, quoted(name), *raw) : AudioSource::open(name, quoted(name), live);
}
