#include "live_listener.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "keying.hpp"
#include "timing.hpp"

ListenSettings liveListenSettings(const LiveSettings& live) {
  ListenSettings settings;
  settings.segmentSeconds = live.segmentSeconds;
  settings.segmentsAround = live.segmentsAround;
  return settings;
}

LiveListener::LiveListener(double rate, ListenSettings listen, LiveSettings live)
    : listen_(listen), live_(live), listener_(rate, listen) {}

void LiveListener::push(std::span<const float> samples, std::vector<HeardSymbol>& heard) {
  listener_.push(samples);
  if (listener_.sumsHeard() >= lastRead_ + live_.everyMs) readLatest(false, heard);
}

void LiveListener::finish(std::vector<HeardSymbol>& heard) {
  listener_.drain();
  if (listener_.whyUnheard() == Unheard::nothing) readLatest(true, heard);
}

void LiveListener::readLatest(bool ending, std::vector<HeardSymbol>& heard) {
  const std::size_t now = listener_.sumsHeard();
  lastRead_ = now;
  listener_.forgetSumsBefore(now > live_.windowMs ? now - live_.windowMs : 0);
  const std::size_t windowStart = listener_.forgotten();
  const Keying keying = keyingOfSums(listener_.sums(), listener_.hop(), listen_);
  // The speed is learnt from the marks: until there are enough of them,
  // a dash alone may pass for a dot.
  if (!ending && given_ == 0 && keying.marks() < live_.marksToLearnTheSpeed) return;
  const Heard read = readKeying(keying);
  dot_ = dotLengthOf(keying);
  // What may still move: the marks within the threshold's reach of the
  // end, and those the level's window and the glitch rule blur.
  const double reach = std::clamp(dot_ * listen_.reachDots, listen_.shortestReachMs, double(kLevelReach));
  const double blur = std::clamp(dot_ * listen_.windowDots, listen_.shortestWindowMs, listen_.longestWindowMs);
  const double unsettled = ending ? 0.0 : live_.settleReaches * reach + blur;
  const double settledAt = static_cast<double>(now) - unsettled;
  settled_ = std::max(settled_, static_cast<std::size_t>(std::max(0.0, settledAt)));
  double at = static_cast<double>(windowStart + keying.start);
  for (std::size_t i = 0; i < keying.marks() && i < read.morse.size(); ++i) {
    const double start = at;
    const double end = start + keying.mark(i);
    if (i + 1 < keying.marks()) at = end + keying.spaceAfter(i);
    if (start < static_cast<double>(lastEnd_) && given_ > 0) continue;
    if (end > settledAt) {
      settled_ = std::min(settled_, static_cast<std::size_t>(std::max(0.0, start)));
      break;
    }
    GapEvidence::Costs before{0, 0, 0};
    if (given_ > 0)
      before = i > 0 ? read.gapCosts[i - 1]
                     : GapEvidence::Costs{GapEvidence::kImpossible, GapEvidence::kImpossible, 0.0f};
    heard.push_back({read.morse[i], read.dashProbability[i], before, static_cast<std::size_t>(std::lround(start)),
                     static_cast<std::size_t>(std::lround(end))});
    lastEnd_ = static_cast<std::size_t>(std::lround(end));
    ++given_;
  }
}
