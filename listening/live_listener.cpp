/*
 * Reads Morse as sound arrives by pairing a Listener with a MarkSettler. Each push feeds the
 * listener, and once everyMs more sums are heard than at the last reading, the settler reads the
 * latest window of sums. finish drains the listener, then reads once more.
 */
#include "live_listener.hpp"

ListenSettings liveListenSettings(const LiveSettings& live) {
  ListenSettings settings;
  settings.segmentSeconds = live.segmentSeconds;
  settings.segmentsAround = live.segmentsAround;
  settings.segmentsBefore = live.segmentsBefore;
  settings.nearerWeighMore = false;
  return settings;
}

LiveListener::LiveListener(double rate, ListenSettings listen, LiveSettings live)
    : live_(live), listener_(rate, listen), settler_(listen, live) {}

void LiveListener::push(std::span<const float> samples, std::vector<HeardSymbol>& heard) {
  listener_.push(samples);
  // The readings fall every everyMs from where the sound begins, as they
  // would without the silence before it.
  if (listener_.sums().empty()) lastRead_ = listener_.forgotten();
  // With everyMs of 500 and the last reading at 1200 ms, the next reading comes once 1700 ms of
  // sums are heard.
  if (listener_.sumsHeard() >= lastRead_ + live_.everyMs) readLatest(false, heard);
}

void LiveListener::finish(std::vector<HeardSymbol>& heard) {
  listener_.drain();
  // Without a heard tone there are no sums worth settling.
  if (listener_.hearing() == Hearing::heard) readLatest(true, heard);
}

void LiveListener::readLatest(bool ending, std::vector<HeardSymbol>& heard) {
  const std::size_t now = listener_.sumsHeard();
  lastRead_ = now;
  // The check keeps the subtraction from wrapping while fewer than windowMs have been heard.
  listener_.forgetSumsBefore(now > live_.windowMs ? now - live_.windowMs : 0);
  settler_.read(listener_.sums(), listener_.forgotten(), listener_.hop(), ending, heard);
}
