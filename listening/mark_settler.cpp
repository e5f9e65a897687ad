#include "mark_settler.hpp"

#include <algorithm>
#include <cmath>

#include "keying.hpp"
#include "timing.hpp"

// True when the window's last mark ended pauseEndsLearningMs before its end.
bool MarkSettler::pausedAfter(const Keying& keying, std::size_t windowMs) const {
  if (live_.pauseEndsLearningMs == 0 || keying.marks() == 0) return false;
  double end = static_cast<double>(keying.start);
  for (const double length : keying.lengths) end += length;
  return end + static_cast<double>(live_.pauseEndsLearningMs) <= static_cast<double>(windowMs);
}

MarkSettler::MarkSettler(ListenSettings listen, LiveSettings live) : listen_(listen), live_(live) {}

void MarkSettler::read(std::span<const std::complex<float>> sums, std::size_t windowStart, std::size_t hop, bool ending,
                       std::vector<HeardSymbol>& heard) {
  const std::size_t now = windowStart + sums.size();
  const Keying keying = keyingOfSums(sums, hop, listen_);
  // The speed is learnt from the marks: until there are enough of them,
  // a dash alone may pass for a dot.
  if (!ending && given_ == 0 && keying.marks() < live_.marksToLearnTheSpeed && !pausedAfter(keying, sums.size()))
    return;
  const Heard read = readKeying(keying);
  dot_ = dotLengthOf(keying);
  wordsPerMinute_ = read.wordsPerMinute();
  // What may still move: the marks within the threshold's reach of the
  // end, and those the level's window and the glitch rule blur.
  const double reach = std::clamp(dot_ * listen_.reachDots, listen_.shortestReachMs, double(kLevelReach));
  const double blur = std::clamp(dot_ * listen_.windowDots, listen_.shortestWindowMs, listen_.longestWindowMs);
  const double unsettled = ending ? 0.0 : live_.settleReaches * reach + blur;
  const double settledAt = static_cast<double>(now) - unsettled;
  settled_ = std::max(settled_, static_cast<std::size_t>(std::max(0.0, settledAt)));
  std::vector<HeardSymbol> settled;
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
    settled.push_back({read.morse[i], read.dashProbability[i], before, static_cast<std::size_t>(std::lround(start)),
                       static_cast<std::size_t>(std::lround(end))});
    lastEnd_ = static_cast<std::size_t>(std::lround(end));
    ++given_;
  }
  giveUnlessLone(settled, ending, heard);
}

void MarkSettler::giveUnlessLone(const std::vector<HeardSymbol>& settled, bool ending,
                                 std::vector<HeardSymbol>& heard) {
  const double lonely = live_.loneMarkDots * dot_;
  const auto give = [&](const HeardSymbol& symbol) {
    heard.push_back(symbol);
    lastGivenEnd_ = symbol.endMs;
    ++delivered_;
  };
  for (const HeardSymbol& symbol : settled) {
    if (lone_) {
      if (static_cast<double>(symbol.startMs - lone_->endMs) <= lonely) give(*lone_);
      lone_.reset();
    }
    if (delivered_ == 0 || static_cast<double>(symbol.startMs - lastGivenEnd_) > lonely)
      lone_ = symbol;
    else
      give(symbol);
  }
  if (!lone_) return;
  // A sound of one mark alone is that mark.
  if (ending && delivered_ == 0) give(*lone_);
  if (ending || static_cast<double>(settled_) > static_cast<double>(lone_->endMs) + lonely) lone_.reset();
}
