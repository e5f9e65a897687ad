#include "listener.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "keying.hpp"
#include "tone.hpp"
#include "transmissions.hpp"

Listener::Listener(double rate, ListenSettings settings)
    : rate_(rate),
      settings_(settings),
      spectrum_(rate),
      hop_(std::max<std::size_t>(1, static_cast<std::size_t>(std::lround(rate / 1000)))),
      segmentFrames_(std::max<std::size_t>(
          1, static_cast<std::size_t>(std::lround(settings.segmentSeconds * rate /
                                                  static_cast<double>(spectrum_.frameSize()))))),
      wholePower_(spectrum_.bins(), 0.0) {
  current_.power.assign(spectrum_.bins(), 0.0);
}

// Silence before the sound begins (a squelched receiver, a capture started
// before the station keys) is counted, not read: the segments, the
// spectra's frames and the readings' windows then fall on the sound as
// they would without it, and the silence changes nothing. Read, 2 s of it
// before a line at -6 dB moved where they fell, and a mark read the other
// way ("hr" for "ur"; 60 s of it, live, "DL0X" for "HL0X": bench/
// leading_silence.py dev). The time is kept: the sums start at the
// millisecond the sound begins in, those before it forgotten, and the
// samples of that millisecond before the sound read as they are.
void Listener::push(std::span<const float> samples) {
  for (const float sample : samples) {
    energy_ += static_cast<double>(sample) * sample;
    if (!soundBegun_) {
      if (std::abs(sample) < kSilenceLevel) {
        ++silentSamples_;
        continue;
      }
      soundBegun_ = true;
      forgotten_ = silentSamples_ / hop_;
      for (std::size_t k = 0; k < silentSamples_ % hop_; ++k) take(0.0f);
    }
    take(sample);
  }
  samples_ += static_cast<double>(samples.size());
}

void Listener::take(float sample) {
  current_.samples.push_back(sample);
  if (current_.samples.size() == (framesInCurrent_ + 1) * spectrum_.frameSize()) frameDone();
}

void Listener::frameDone() {
  const std::size_t frame = spectrum_.frameSize();
  spectrum_.addFrame(current_.samples.data() + framesInCurrent_ * frame, current_.power);
  if (++framesInCurrent_ == segmentFrames_) segmentDone();
}

void Listener::segmentDone() {
  closeSegment();
  settle(false);
}

void Listener::closeSegment() {
  for (std::size_t k = 0; k < wholePower_.size(); ++k) wholePower_[k] += current_.power[k];
  pending_.push_back(std::move(current_));
  current_ = Segment{};
  current_.power.assign(spectrum_.bins(), 0.0);
  framesInCurrent_ = 0;
}

void Listener::readFront(double from, double to) {
  mix(pending_.front(), from, to);
  before_.push_back(std::move(pending_.front().power));
  pending_.pop_front();
  if (before_.size() > settings_.segmentsBefore) before_.pop_front();
}

// A burst of static may stand out of one short segment's spectrum, at any
// frequency, and by chance of the next one's near it; a station's tone
// stands out of the segments after it too, where it was. Waiting for them
// costs the first characters time, not text: the segments before are read
// at the tone once it is found.
std::optional<double> Listener::firstToneAt(std::size_t at, bool ending) const {
  // A sound that ends within fewer segments needs as many as it has.
  const std::size_t needed = ending ? std::min(kSegmentsShowingFirstTone, pending_.size()) : kSegmentsShowingFirstTone;
  if (at + needed > pending_.size()) return std::nullopt;
  const std::optional<Tone> tone = toneAround(at, std::nullopt);
  if (!tone) return std::nullopt;
  for (std::size_t next = at + 1; next < at + needed; ++next) {
    const std::optional<Tone> there = toneAround(next, std::nullopt);
    if (!there || std::abs(there->frequency - tone->frequency) > settings_.trackReachHz) return std::nullopt;
  }
  return tone->frequency;
}

void Listener::readFrontAsSilence() {
  Segment& front = pending_.front();
  std::fill(front.samples.begin(), front.samples.end(), 0.0f);
  readFront(std::min(700.0, rate_ / 4));
}

std::optional<Tone> Listener::toneAround(std::size_t at, std::optional<double> near) const {
  std::vector<double> power(spectrum_.bins(), 0.0);
  const std::size_t after = settings_.segmentsAround, before = settings_.segmentsBefore;
  const std::size_t span = std::max(after, before);
  const auto add = [&](const std::vector<double>& more, std::size_t distance) {
    const double weight = settings_.nearerWeighMore ? static_cast<double>(span + 1 - distance) : 1.0;
    for (std::size_t k = 0; k < power.size(); ++k) power[k] += weight * more[k];
  };
  if (at < before)
    for (std::size_t back = 0; back < std::min(before_.size(), before - at); ++back)
      add(before_[before_.size() - 1 - back], at + 1 + back);
  for (std::size_t i = at >= before ? at - before : 0; i < std::min(pending_.size(), at + after + 1); ++i)
    add(pending_[i].power, i < at ? at - i : i - at);
  if (!near) return strongestTone(power, spectrum_.binWidth(), rate_, 100, 4000, settings_.leastToneStrength);
  return strongestTone(power, spectrum_.binWidth(), rate_, *near - settings_.trackReachHz,
                       *near + settings_.trackReachHz, settings_.leastToneStrength);
}

// Each segment is read at its own frequency (moving across it, each sum at
// the frequency of its middle), the oscillator's phase running on across
// segments, so the tone's sums stay whole where it moves.
void Listener::mix(const Segment& segment, double from, double to) {
  const double length = static_cast<double>(segment.samples.size());
  std::complex<double> turn = std::polar(1.0, -2 * std::numbers::pi * from / rate_);
  for (std::size_t i = 0; i < segment.samples.size(); ++i) {
    if (to != from && inPartial_ == 0) {
      const double frequency = from + (to - from) * (static_cast<double>(i) + 0.5 * static_cast<double>(hop_)) / length;
      turn = std::polar(1.0, -2 * std::numbers::pi * frequency / rate_);
    }
    const float sample = segment.samples[i];
    partial_ += static_cast<double>(sample) * phase_;
    phase_ *= turn;
    if (++inPartial_ == hop_) {
      sums_.emplace_back(partial_);
      partial_ = 0.0;
      inPartial_ = 0;
      phase_ /= std::abs(phase_);  // no drift of the oscillator's size
    }
  }
}

// A segment is read once the segments after it that judge its tone are
// in. Until a tone is first heard the sound waits, up to
// longestWaitSeconds; then its earliest is read at the strongest frequency
// of all the sound so far.
void Listener::settle(bool ending) {
  // Judged from the segments after it, a segment's tone is known once they
  // are in; read with segments after it, it waits for the next one's too
  // (mix's frequency moves toward it).
  const std::size_t around = settings_.segmentsAround;
  const std::size_t waiting = around > 0 ? around + 1 : 0;
  const double segmentSamples = static_cast<double>(segmentFrames_ * spectrum_.frameSize());
  while (!pending_.empty()) {
    const std::size_t ready = ending ? pending_.size() : pending_.size() > waiting ? pending_.size() - waiting : 0;
    if (ready == 0) return;
    if (!frequency_) {
      for (std::size_t at = 0; at < ready && !frequency_; ++at) frequency_ = firstToneAt(at, ending);
      if (!frequency_) {
        const double waiting = static_cast<double>(pending_.size()) * segmentSamples / rate_;
        if (!ending && waiting <= settings_.longestWaitSeconds) return;
        // With no tone in all the sound so far (static, noise), the
        // earliest is read as silence: keying read into noise is text
        // from nothing.
        const std::optional<Tone> strongest = strongestTone(wholePower_, spectrum_.binWidth(), rate_, 100, 4000, settings_.leastToneStrength);
        if (strongest)
          readFront(strongest->frequency);
        else
          readFrontAsSilence();
        continue;
      }
    }
    if (const std::optional<Tone> tone = toneAround(0, frequency_)) frequency_ = tone->frequency;
    // Read with segments after it, the frequency moves evenly from where
    // the last segment ended to halfway to the next one's.
    const std::optional<Tone> next = around > 0 && pending_.size() > 1 ? toneAround(1, frequency_) : std::nullopt;
    const double from = next ? mixedLast_.value_or(*frequency_) : *frequency_;
    const double to = next ? 0.5 * (*frequency_ + next->frequency) : *frequency_;
    readFront(from, to);
    mixedLast_ = to;
  }
}

namespace {

Keying keyingAt(std::span<const std::complex<float>> sums, std::size_t hop, double windowMs, std::size_t reach,
                double glitchMs) {
  return withoutGlitches(keyingOf(levelOf(sums, static_cast<std::size_t>(std::lround(windowMs)), hop), reach), glitchMs);
}

}  // namespace

Keying keyingOfSums(std::span<const std::complex<float>> sums, std::size_t hop, const ListenSettings& s,
                    const ProgressReport& progress) {
  Keying keying = keyingAt(sums, hop, s.roughWindowMs, kLevelReach, s.roughGlitchMs);
  double dot = dotLengthOf(keying);
  for (int look = 0; look < s.mostLooks && dot > 0; ++look) {
    if (progress) progress(static_cast<std::size_t>(look), static_cast<std::size_t>(s.mostLooks));
    const double window = std::clamp(dot * s.windowDots, s.shortestWindowMs, s.longestWindowMs);
    const auto reach = static_cast<std::size_t>(std::clamp(dot * s.reachDots, s.shortestReachMs, double(kLevelReach)));
    keying = keyingAt(sums, hop, window, reach, dot * s.glitchDots);
    const double found = dotLengthOf(keying);
    const bool settled = std::abs(found / dot - 1) < 0.2;
    dot = found;
    if (settled) break;
  }
  return keying;
}

void Listener::drain() {
  if (!current_.samples.empty()) {
    const std::size_t frame = spectrum_.frameSize();
    if (current_.samples.size() > framesInCurrent_ * frame) {
      std::vector<float> last(current_.samples.begin() + static_cast<std::ptrdiff_t>(framesInCurrent_ * frame),
                              current_.samples.end());
      last.resize(frame, 0.0f);
      spectrum_.addFrame(last.data(), current_.power);
    }
    closeSegment();
  }
  settle(true);
}

Hearing Listener::hearing() const {
  if (samples_ == 0) return Hearing::noSound;
  if (isSilent(energy_, samples_)) return Hearing::silence;
  if (!frequency_ && !strongestTone(wholePower_, spectrum_.binWidth(), rate_, 100, 4000, settings_.leastToneStrength)) return Hearing::noTone;
  return Hearing::heard;
}

std::optional<double> Listener::frequency() const {
  if (frequency_) return frequency_;
  if (const std::optional<Tone> strongest = strongestTone(wholePower_, spectrum_.binWidth(), rate_, 100, 4000, settings_.leastToneStrength))
    return strongest->frequency;
  return std::nullopt;
}

void Listener::forgetSumsBefore(std::size_t ms) {
  const std::size_t drop = std::min(ms, sumsHeard()) - std::min(ms, forgotten_);
  sums_.erase(sums_.begin(), sums_.begin() + static_cast<std::ptrdiff_t>(drop));
  forgotten_ += drop;
}

Listened Listener::finish(const ProgressReport& progress) {
  Listened listened;
  drain();
  listened.hearing = hearing();
  if (listened.hearing != Hearing::heard) return listened;
  listened.frequency = *frequency();
  if (progress) progress(1, 3);
  if (settings_.soft) {
    listened.heard = readTransmissions(std::move(sums_), settings_.softKeying).heard;
    sums_.clear();
  } else {
    const Keying keying = keyingOfSums(sums_, hop_, settings_);
    if (progress) progress(2, 3);
    listened.heard = readKeying(keying);
  }
  if (listened.heard.morse.empty()) listened.hearing = Hearing::noMarks;
  if (progress) progress(3, 3);
  return listened;
}

Listened listenTo(const std::vector<float>& samples, double rate, const ListenSettings& settings) {
  Listener listener(rate, settings);
  listener.push(samples);
  return listener.finish();
}
