#include "mark_settler.hpp"

#include <algorithm>
#include <cmath>

#include "keying.hpp"
#include "soft_keying.hpp"
#include "timing.hpp"
#include "transmissions.hpp"

// True when the window's last mark ended pauseEndsLearningMs before its end.
bool MarkSettler::pausedAfter(const Keying& keying, std::size_t windowMs) const {
  if (live_.pauseEndsLearningMs == 0 || keying.marks() == 0) return false;
  double end = static_cast<double>(keying.start);
  for (const double length : keying.lengths) end += length;
  return end + static_cast<double>(live_.pauseEndsLearningMs) <= static_cast<double>(windowMs);
}

namespace {

// A space this long (dots) or longer is a pause, no gap of the code's.
constexpr double kPauseDots = 12;

// Whether a sender may be learnt from the few marks of `soft`: a dot
// `leastDotSnr` above the noise or more, dots and dashes both among them
// (a run of dots alone, "HI", reads as well as dashes at three times the
// speed), and every mark and space within `ratio` of the standard grid's
// one or three dots (a space may also be a pause of kPauseDots or more).
// A word gap is not taken from so few marks: extra letter spacing keys
// letter gaps of six dots, a light keyer spaces inside letters of two.
bool plainFromFewMarks(const SoftKeying& soft, double leastDotSnr, double ratio) {
  if (soft.dotSnr < leastDotSnr) return false;
  const auto near = [ratio](double dots, double centre) { return dots <= centre * ratio && dots * ratio >= centre; };
  bool dot = false, dash = false;
  const Keying& keying = soft.keying;
  for (std::size_t i = 0; i < keying.marks(); ++i) {
    const double mark = keying.mark(i) / soft.dotMs;
    dot = dot || near(mark, 1);
    dash = dash || near(mark, 3);
    if (!near(mark, 1) && !near(mark, 3)) return false;
    if (i + 1 == keying.marks()) break;
    const double space = keying.spaceAfter(i) / soft.dotMs;
    if (!near(space, 1) && !near(space, 3) && space < kPauseDots) return false;
  }
  return dot && dash;
}

// Whether the spaces of `soft` under a pause fall apart as a light
// keyer's do, those between letters (the longest tenth) kApartLetterGaps
// times those inside (the shortest quarter) or more. The tenth and the
// quarter are chosen, not tuned: a sender keys about two spaces inside
// its letters for each between them.
bool spacesFallApart(const SoftKeying& soft) {
  std::vector<double> spaces;
  for (std::size_t i = 0; i + 1 < soft.keying.marks(); ++i)
    if (soft.keying.spaceAfter(i) < kPauseDots * soft.dotMs) spaces.push_back(soft.keying.spaceAfter(i));
  if (spaces.size() < 4) return false;
  std::sort(spaces.begin(), spaces.end());
  return spaces[spaces.size() * 9 / 10] >= kApartLetterGaps * spaces[spaces.size() / 4];
}

}  // namespace

MarkSettler::MarkSettler(ListenSettings listen, LiveSettings live) : listen_(listen), live_(live) {
  listen_.softKeying.readWithCode = live.readWithCode;
}

void MarkSettler::read(std::span<const std::complex<float>> sums, std::size_t windowStart, std::size_t hop, bool ending,
                       std::vector<HeardSymbol>& heard) {
  const std::optional<WindowReading> reading =
      listen_.soft ? readSoftly(sums, windowStart, ending) : readByThreshold(sums, windowStart, hop, ending);
  if (reading) settle(*reading, windowStart + sums.size(), ending, heard);
}

std::optional<MarkSettler::WindowReading> MarkSettler::readByThreshold(std::span<const std::complex<float>> sums,
                                                                     std::size_t windowStart, std::size_t hop,
                                                                     bool ending) {
  WindowReading reading{keyingOfSums(sums, hop, listen_), {}, windowStart, 0};
  // The speed is learnt from the marks: until there are enough of them,
  // a dash alone may pass for a dot.
  if (!ending && given_ == 0 && reading.keying.marks() < live_.marksToLearnTheSpeed &&
      !pausedAfter(reading.keying, sums.size()))
    return std::nullopt;
  reading.heard = readKeying(reading.keying);
  dot_ = dotLengthOf(reading.keying);
  // What may still move: the marks within the threshold's reach of the
  // end, and those the level's window and the glitch rule blur.
  const double reach = std::clamp(dot_ * listen_.reachDots, listen_.shortestReachMs, double(kLevelReach));
  const double blur = std::clamp(dot_ * listen_.windowDots, listen_.shortestWindowMs, listen_.longestWindowMs);
  reading.unsettledMs = ending ? 0.0 : live_.settleReaches * reach + blur;
  return reading;
}

MarkSettler::SoftRead MarkSettler::softReadOf(std::size_t now, std::size_t size, bool ending) const {
  if (transmissionFromMs_ > 0) size = std::min(size, now - std::min(now, transmissionFromMs_));
  if (size < live_.leastSoftWindowMs) return {};
  // A sender learnt from fewer marks than marksToLearnTheSpeed is learnt
  // again from the whole window every learnEveryMs until it is not.
  const bool settledSender = sender_ && sender_->marks >= live_.marksToLearnTheSpeed;
  const std::size_t learnEvery = settledSender ? live_.relearnEveryMs : live_.learnEveryMs;
  if (ending || sumsAtLearning_ == 0 || now >= sumsAtLearning_ + learnEvery)
    return {std::min(size, settledSender ? live_.relearnWindowMs : size), true};
  if (sender_) return {std::min(size, live_.softWindowMs), false};
  return {};
}

std::size_t MarkSettler::msToRead(std::size_t windowEnd, std::size_t windowSize, bool ending) const {
  return listen_.soft ? softReadOf(windowEnd, windowSize, ending).ms : windowSize;
}

// The sender (speed and laws) is learnt from the whole window, read as a
// recording is (softKeyingOf), once a second until enough marks are in,
// and from the latest LiveSettings::relearnWindowMs every relearnEveryMs
// after; in between only the latest softWindowMs are read, at the
// sender's speed and by its laws (softKeyingAt), which costs a small part
// of a whole reading.
// Two stations of a contact key in turn on one frequency, each at its own
// speed: read by the first's sender, the second's letter gaps came as word
// gaps, or its words ran together, until the windows the sender is learnt
// from held more of its sound than of the first's (tests/transmissions_test.cpp).
// A quiet is no reason to forget a sender well learnt, so the one learnt
// after it is kept only where its speed is another's.
void MarkSettler::noteTransmissionPause(std::size_t now) {
  // The quiet is a pause once it has settled: a mark starting in the
  // latest softSettleDots may not be read yet (the answer's closing "ee"
  // came 0.8 s after its call, and was lost to the caller's sender).
  const double quietSettledAt = static_cast<double>(lastEnd_) + kTransmissionPauseMs + live_.softSettleDots * dot_;
  if (!sender_ || given_ == 0 || static_cast<double>(now) < quietSettledAt) return;
  if (latestDotSnr_ < live_.leastPauseDotSnr) return;
  if (!latestMarks_.empty() && latestMarks_.back().end > static_cast<double>(lastEnd_) + 1) return;
  // Until the next is learnt, the speed told is the sender's own, as its
  // readings in the quiet would have told it.
  wordsPerMinute_ = 1200 / senderUnitMs(sender_->dotMs, sender_->laws);
  earlier_ = sender_;
  sender_.reset();
  transmissionFromMs_ = lastEnd_ + static_cast<std::size_t>(kTransmissionPauseMs / 2);
  sumsAtLearning_ = 0;
}

// Whether the latest softWindowMs of `sums` (from `start` ms of the
// sound), read by the sender before the quiet, hold a mark after the last
// given. Until one does, no station keys and the next sender is not
// learnt: a learning reads the whole quiet, and a band's stations wait
// most of the time. Learnt once a second through every quiet,
// bench/skimmer.py dev --live's first band (8 stations and 3 partners,
// 64 s) took 11.1 s of a core; so, 5.3 s, its copy the same. Glanced at
// by the sender before, the other side of a contact is still heard as
// soon (bench/contacts.py: a weaker answer at about half the caller's
// speed, a louder one at 1.7 times, each read live as before).
bool MarkSettler::keyedAgain(const std::vector<std::complex<float>>& sums, std::size_t start) const {
  const std::size_t from = sums.size() - std::min(sums.size(), live_.softWindowMs);
  const SoftKeying glance = softKeyingAt({sums.begin() + static_cast<std::ptrdiff_t>(from), sums.end()},
                                         earlier_->dotMs, earlier_->laws, listen_.softKeying);
  const std::vector<MarkSpan> marks = markSpans(glance.keying);
  return std::any_of(marks.begin(), marks.end(), [&](const MarkSpan& mark) {
    return static_cast<double>(start + from) + mark.start > static_cast<double>(lastEnd_) + 1;
  });
}

// The quiet after the last mark given settles as the sender's readings
// would settle it, up to the first mark read since (held until the next
// sender is learnt) and no further than the latest learning read: a
// line ends in the quiet (kLineEndsAfterQuietMs) where the quiet lasts.
void MarkSettler::settleQuietWhileLearning(std::size_t now) {
  double until = std::min(static_cast<double>(now) - live_.softSettleDots * dot_, static_cast<double>(sumsAtLearning_));
  for (const MarkSpan& mark : latestMarks_)
    if (mark.start > static_cast<double>(lastEnd_) + 1) {
      until = std::min(until, mark.start);
      break;
    }
  settled_ = std::max(settled_, static_cast<std::size_t>(std::max(0.0, until)));
}

std::optional<MarkSettler::WindowReading> MarkSettler::readSoftly(std::span<const std::complex<float>> sums,
                                                                std::size_t windowStart, bool ending) {
  const std::size_t now = windowStart + sums.size();
  noteTransmissionPause(now);
  // The sound ends in the quiet, or before the next sender was learnt:
  // the last reading reads the window by the sender before.
  if (ending && !sender_ && earlier_) {
    sender_ = earlier_;
    earlier_.reset();
    transmissionFromMs_ = 0;
  }
  const SoftRead plan = softReadOf(now, sums.size(), ending);
  if (plan.ms == 0) {
    if (!sender_ && earlier_) settleQuietWhileLearning(now);
    return std::nullopt;
  }
  SoftKeying soft;
  const std::size_t from = sums.size() - std::min(sums.size(), plan.ms);
  const std::vector<std::complex<float>> latest(sums.begin() + static_cast<std::ptrdiff_t>(from), sums.end());
  const bool settledSender = sender_ && sender_->marks >= live_.marksToLearnTheSpeed;
  if (plan.learns && !ending && !sender_ && earlier_ && !keyedAgain(latest, windowStart + from)) {
    sumsAtLearning_ = now;
    settleQuietWhileLearning(now);
    return std::nullopt;
  }
  if (plan.learns) {
    sumsAtLearning_ = now;
    soft = softKeyingOf(latest, listen_.softKeying);
    // A light keyer's spaces inside letters are learnt before those
    // between letters can tell them apart from poor spacing
    // (readSoftKeying): it is learnt once both are. From its first marks
    // in noise it may seem less light than it is, so until
    // marksToSeeEachKind are in, a sender that is not plain and whose
    // spaces fall apart as a light keyer's waits for every kind from
    // lightWeightingKept (LiveSettings).
    const std::size_t marks = soft.keying.marks();
    const bool plain = marks >= live_.marksToStartSoftly &&
                       plainFromFewMarks(soft, live_.plainDotSnrToStart, live_.plainRatioToStart);
    const bool early = !plain && marks < live_.marksToSeeEachKind && spacesFallApart(soft);
    const bool light = soft.laws.innerDots >= (early ? live_.lightWeightingKept : kLightWeighting);
    const bool learnt = (marks >= live_.marksToLearnTheSpeed || plain) && (soft.eachKindSeen || !light);
    const bool paused = pausedAfter(soft.keying, sums.size() - from);
    if (learnt || paused) {
      // A first sender whose every kind was seen is taken for a light
      // keyer from lightWeightingKept as well: cw -k 45 at 16 wpm learnt
      // from its first 20 marks read 1.19 to 1.30 (bench/limit.py dev's
      // live copy at -6 dB: 7.4% of its characters wrong against 4.4%).
      const bool keptLight = settledSender ? sender_->byLaws : soft.eachKindSeen;
      // A sender learnt from its first few plain marks is read by its laws
      // until it is learnt from marksToLearnTheSpeed: its spacing is the
      // standard grid's, which the laws hold, where readKeying learns it
      // loosely from so few spaces (bench/leading_silence.py dev at 0 dB,
      // 1.5 s of silence before the line: "H" read as "ES").
      const bool fewPlain = plain && marks < live_.marksToLearnTheSpeed;
      const bool byLaws = fewPlain || readByLaws(soft, keptLight ? live_.lightWeightingKept : kLightWeighting);
      sender_ = Sender{soft.dotMs, soft.laws, byLaws, paused ? live_.marksToLearnTheSpeed : marks};
      if (earlier_) {
        if (!sendersDiffer(soft.dotMs, earlier_->dotMs)) {
          sender_ = earlier_;
          transmissionFromMs_ = 0;
          soft = softKeyingAt(latest, sender_->dotMs, sender_->laws, listen_.softKeying);
        } else {
          // The marks given before are the other station's: this one's
          // spaces are read beside its own marks alone.
          recentMarks_.clear();
          ++sendersTaken_;
        }
        earlier_.reset();
      }
    }
  } else {
    soft = softKeyingAt(latest, sender_->dotMs, sender_->laws, listen_.softKeying);
  }
  latestMarks_ = markSpans(withMarksGiven(soft.keying, windowStart + from));
  if (soft.keying.marks() > 0) latestDotSnr_ = soft.dotSnr;
  if (!ending && !sender_) {
    if (earlier_) settleQuietWhileLearning(now);
    return std::nullopt;
  }
  if (soft.dotMs > 0) dot_ = soft.dotMs;
  soft.keying = withoutGlitches(soft.keying, live_.shortestSoftMarkDots * dot_);
  const double unsettledMs = ending ? 0.0 : live_.softSettleDots * dot_;
  WindowReading reading{withMarksGiven(soft.keying, windowStart + from), {}, 0, unsettledMs};
  reading.start = reading.keying.start;
  reading.keying.start = 0;
  soft.keying = reading.keying;
  soft.markOdds.clear();  // weighed for the marks read, not those given
  // Once the sender is learnt, its spaces are read one way (Sender::byLaws).
  const bool byLaws = sender_ ? sender_->byLaws : readByLaws(soft);
  reading.heard = readSoftKeying(soft, byLaws);
  return reading;
}

// The keying `read` from `start` ms of the sound, its marks before the end
// of the last mark given replaced by the marks given within the window: its
// spaces are read (readSoftKeying) beside the window's, not the short
// stretch's alone, and the first new mark's gap is measured from the last
// given. The result's start is in ms of the sound.
Keying MarkSettler::withMarksGiven(const Keying& read, std::size_t start) const {
  std::vector<std::pair<double, double>> marks(recentMarks_.begin(), recentMarks_.end());
  double at = static_cast<double>(start + read.start);
  for (std::size_t i = 0; i < read.marks(); ++i) {
    const double end = at + read.mark(i);
    if (given_ == 0 || at >= static_cast<double>(lastEnd_)) marks.emplace_back(at, end);
    if (i + 1 < read.marks()) at = end + read.spaceAfter(i);
  }
  Keying keying;
  if (marks.empty()) return keying;
  keying.start = static_cast<std::size_t>(std::lround(marks.front().first));
  double last = static_cast<double>(keying.start);
  for (const auto& [from, to] : marks) {
    if (!keying.lengths.empty()) keying.lengths.push_back(from - last);
    keying.lengths.push_back(to - from);
    last = to;
  }
  // The rounding of the start moves the first mark's length alone.
  keying.lengths.front() += marks.front().first - static_cast<double>(keying.start);
  return keying;
}

// Gives the marks of `reading` that end before what may still move and
// were not given before.
void MarkSettler::settle(const WindowReading& reading, std::size_t now, bool ending, std::vector<HeardSymbol>& heard) {
  const Keying& keying = reading.keying;
  const Heard& read = reading.heard;
  if (keying.marks() > 0) {
    wordsPerMinute_ = read.wordsPerMinute();
    letterGapMs_ = 1000 * read.letterGapSeconds;
    wordGapMs_ = 1000 * read.wordGapSeconds;
  }
  const double settledAt = static_cast<double>(now) - reading.unsettledMs;
  settled_ = std::max(settled_, static_cast<std::size_t>(std::max(0.0, settledAt)));
  std::vector<HeardSymbol> settled;
  double at = static_cast<double>(reading.start + keying.start);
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
    if (listen_.soft) recentMarks_.emplace_back(start, end);
  }
  while (!recentMarks_.empty() && recentMarks_.front().second + static_cast<double>(live_.windowMs) < static_cast<double>(now))
    recentMarks_.pop_front();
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
  // A sound of one mark alone is that mark, by the threshold's reading;
  // read without one, a burst of crackle would pass for it as well
  // (tests/listening_test.cpp), so there it is dropped as any lone mark is.
  if (ending && delivered_ == 0 && !listen_.soft) give(*lone_);
  if (ending || static_cast<double>(settled_) > static_cast<double>(lone_->endMs) + lonely) lone_.reset();
}
