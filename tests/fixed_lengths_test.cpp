#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "fixed_lengths.hpp"
#include "keyer.hpp"
#include "keying_model.hpp"
#include "listener.hpp"
#include "test_support.hpp"

namespace {

const std::string kLine = "cq cq de k1abc k1abc pse k";

// The keying of `keyed` as a path of milliseconds, each kind as keyed, every
// edge `wobbleMs` early or late in turn (where a reading in noise puts it).
KeyingPath pathOf(const Keyed& keyed, double wobbleMs = 0) {
  const double dot = keyed.dotSeconds * 1000;
  const auto ms = [](double seconds) { return static_cast<std::size_t>(std::lround(seconds * 1000)); };
  KeyingPath path;
  path.segments.push_back({0, ms(keyed.markStarts[0]), false, true});
  for (std::size_t m = 0; m < keyed.markStarts.size(); ++m) {
    const double wobble = (m % 2 == 0 ? 1 : -1) * wobbleMs / 1000;
    const std::size_t from = ms(keyed.markStarts[m] + wobble), to = ms(keyed.markStarts[m] + keyed.markLengths[m]);
    KeyingSegment mark{from, to - from, true};
    mark.kind = keyed.markLengths[m] * 1000 < 2 * dot ? SegmentKind::dot : SegmentKind::dash;
    path.segments.back().steps = from - path.segments.back().from;
    path.segments.push_back(mark);
    if (m + 1 == keyed.markStarts.size()) break;
    const double gap = (keyed.markStarts[m + 1] - keyed.markStarts[m] - keyed.markLengths[m]) * 1000;
    KeyingSegment space{to, 0, false};
    space.kind = gap < 2 * dot ? SegmentKind::inner : gap < 5 * dot ? SegmentKind::letter : SegmentKind::word;
    path.segments.push_back(space);
  }
  return path;
}

}  // namespace

// A weighted keyer's marks start on no one grid, yet where its fixed
// lengths put them, to its edges' error; a hand's wander from that.
TEST(FixedLengths, AMachineKeepsToItsLengthsAHandStrays) {
  KeyerSettings settings;
  settings.markShare = 0.8;
  const Keyed machine = keyText(kLine, settings);
  const double unit = machine.dotSeconds * 1000;
  EXPECT_LT(timingStray(pathOf(machine), 1, unit), 0.02);
  EXPECT_LT(timingStray(pathOf(machine, 3), 1, unit), 0.15) << "edges 3 ms off";
  settings.jitter = 0.1;
  for (std::uint32_t seed = 1; seed <= 4; ++seed) {
    settings.seed = seed;
    EXPECT_GT(timingStray(pathOf(keyText(kLine, settings)), 1, unit), kMostFixedStray) << "seed " << seed;
  }
  EXPECT_TRUE(std::isinf(timingStray(pathOf(keyText("k1", {})), 1, unit))) << "too few marks";
}

// Read by its fixed lengths, a weighted keyer in deep noise (about -10 dB
// in 2.4 kHz) loses fewer elements than by loose laws (15 against 24 of
// 536); a hand's keying, whose lengths vary, is read as before.
TEST(FixedLengths, AWeightedKeyerReadByItsLengthsLosesLess) {
  const std::string sent = elementsOf(kLine);
  std::size_t fixed = 0, loose = 0;
  for (std::uint32_t seed = 1; seed <= 8; ++seed) {
    KeyerSettings settings;
    settings.markShare = 0.8;
    settings.snrDecibels = -3;
    settings.seed = seed;
    const Keyed keyed = keyText(kLine, settings);
    for (const bool byLengths : {true, false}) {
      ListenSettings listen;
      listen.softKeying.readOnFixedLengths = byLengths;
      (byLengths ? fixed : loose) += editDistance(listenTo(keyed.samples, settings.rate, listen).heard.morse, sent);
    }
  }
  EXPECT_LT(fixed, loose) << fixed << " against " << loose << " of " << 8 * sent.size();
  for (std::uint32_t seed = 1; seed <= 4; ++seed) {
    KeyerSettings settings;
    settings.jitter = 0.1;
    settings.snrDecibels = 3;
    settings.seed = seed;
    const Keyed keyed = keyText(kLine, settings);
    ListenSettings listen;
    const std::string byLengths = listenTo(keyed.samples, settings.rate, listen).heard.morse;
    listen.softKeying.readOnFixedLengths = false;
    EXPECT_EQ(byLengths, listenTo(keyed.samples, settings.rate, listen).heard.morse) << "seed " << seed;
  }
}
