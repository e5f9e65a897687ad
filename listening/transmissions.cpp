#include "transmissions.hpp"

#include <algorithm>
#include <cmath>

#include "channels.hpp"

std::vector<Transmission> transmissionsOf(const Keying& keying) {
  std::vector<Transmission> runs;
  if (keying.marks() == 0) return runs;
  runs.push_back({0, 1});
  for (std::size_t i = 0; i + 1 < keying.marks(); ++i) {
    if (keying.spaceAfter(i) >= kTransmissionPauseMs)
      runs.push_back({i + 1, 1});
    else
      ++runs.back().marks;
  }
  // The quiet before run k's first mark.
  const auto pauseBefore = [&](std::size_t k) { return keying.spaceAfter(runs[k].firstMark - 1); };
  // Whether runs j and k may be one sender's: their dots do not lie
  // kOtherSenderRatio apart, or either cannot be told from its few marks.
  const auto oneSender = [&](std::size_t j, std::size_t k) {
    if (misread(keying, runs[j]) || misread(keying, runs[k])) return false;
    const std::optional<double> a = dotOfMarks(keying, runs[j]), b = dotOfMarks(keying, runs[k]);
    return !a || !b || !sendersDiffer(*a, *b);
  };
  std::vector<bool> standsAlone(runs.size(), false);
  for (;;) {
    std::size_t k = runs.size();
    for (std::size_t j = 0; j < runs.size(); ++j)
      if (!standsAlone[j] && runs[j].marks < kLeastTransmissionMarks && (k == runs.size() || runs[j].marks < runs[k].marks))
        k = j;
    if (runs.size() < 2 || k == runs.size()) break;
    const bool intoPrevious = k + 1 == runs.size() || (k > 0 && pauseBefore(k) <= pauseBefore(k + 1));
    const bool previous = k > 0 && oneSender(k - 1, k), next = k + 1 < runs.size() && oneSender(k, k + 1);
    if (!previous && !next) {
      standsAlone[k] = true;
      continue;
    }
    const std::size_t kept = previous && (intoPrevious || !next) ? k - 1 : k;
    runs[kept].marks += runs[kept + 1].marks;
    runs.erase(runs.begin() + static_cast<std::ptrdiff_t>(kept + 1));
    standsAlone.erase(standsAlone.begin() + static_cast<std::ptrdiff_t>(kept + 1));
    standsAlone[kept] = false;
  }
  return runs;
}

bool misread(const Keying& keying, const Transmission& transmission) {
  return transmission.marks >= kLeastTransmissionMarks && !dotOfMarks(keying, transmission);
}

bool sendersDiffer(double dotMs, double otherDotMs) {
  return std::max(dotMs, otherDotMs) >= kOtherSenderRatio * std::min(dotMs, otherDotMs);
}

namespace {

double medianOf(std::vector<double> values) {
  const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
  std::nth_element(values.begin(), middle, values.end());
  return *middle;
}

}  // namespace

std::optional<double> dotOfMarks(const Keying& keying, const Transmission& transmission) {
  std::vector<double> marks;
  for (std::size_t i = 0; i < transmission.marks; ++i) marks.push_back(keying.mark(transmission.firstMark + i));
  std::sort(marks.begin(), marks.end());
  // The widest step between neighbouring lengths (by ratio) parts them.
  std::size_t part = 0;
  double widest = 0;
  for (std::size_t i = 3; i + 3 <= marks.size(); ++i) {
    const double step = marks[i] / std::max(marks[i - 1], 1.0);
    if (step > widest) widest = step, part = i;
  }
  if (part == 0) return std::nullopt;
  const std::vector<double> dots(marks.begin(), marks.begin() + static_cast<std::ptrdiff_t>(part));
  const std::vector<double> dashes(marks.begin() + static_cast<std::ptrdiff_t>(part), marks.end());
  const double dot = medianOf(dots);
  if (medianOf(dashes) < kLeastDashToDot * dot) return std::nullopt;
  return dot;
}

namespace {

// Whether the transmissions' dots may differ: they lie kMayDifferRatio
// apart or more.
bool sendersMayDiffer(const Keying& keying, const std::vector<Transmission>& runs) {
  double shortest = 0, longest = 0;
  for (const Transmission& run : runs) {
    if (misread(keying, run)) return true;
    const std::optional<double> dot = dotOfMarks(keying, run);
    if (!dot) continue;
    shortest = shortest == 0 ? *dot : std::min(shortest, *dot);
    longest = std::max(longest, *dot);
  }
  return shortest > 0 && longest >= kMayDifferRatio * shortest;
}

// The millisecond where run k's sums begin: the middle of the quiet before it.
std::size_t runBeginsMs(const std::vector<MarkSpan>& spans, const std::vector<Transmission>& runs, std::size_t k) {
  if (k == 0) return 0;
  const std::size_t first = runs[k].firstMark;
  return static_cast<std::size_t>(std::lround((spans[first - 1].end + spans[first].start) / 2));
}

// `part`'s keying (its lengths from `offsetMs` on) appended to `whole`,
// after a quiet that reaches its first mark.
void appendKeying(Keying& whole, const Keying& part, std::size_t offsetMs) {
  const double start = static_cast<double>(offsetMs + part.start);
  if (whole.lengths.empty()) {
    whole.start = offsetMs + part.start;
  } else {
    double end = static_cast<double>(whole.start);
    for (const double length : whole.lengths) end += length;
    whole.lengths.push_back(std::max(1.0, start - end));
  }
  whole.lengths.insert(whole.lengths.end(), part.lengths.begin(), part.lengths.end());
}

// `part`'s reading appended to `whole`'s, a word gap between them.
void appendHeard(Heard& whole, const Heard& part) {
  if (!whole.morse.empty()) whole.gapCosts.push_back(pauseCosts());
  whole.morse += part.morse;
  whole.dashProbability.insert(whole.dashProbability.end(), part.dashProbability.begin(), part.dashProbability.end());
  whole.gapCosts.insert(whole.gapCosts.end(), part.gapCosts.begin(), part.gapCosts.end());
  whole.markOdds.insert(whole.markOdds.end(), part.markOdds.begin(), part.markOdds.end());
}

// Where each run's sums begin (ms): the middles of the quiets between them.
std::vector<std::size_t> boundsOf(const Keying& keying, const std::vector<Transmission>& runs) {
  const std::vector<MarkSpan> spans = markSpans(keying);
  std::vector<std::size_t> bounds;
  for (std::size_t k = 0; k < runs.size(); ++k) bounds.push_back(runBeginsMs(spans, runs, k));
  return bounds;
}

// Whether the bounds of `later` are others than `before`'s: more or fewer,
// or one moved by a quarter of the shortest quiet between transmissions.
bool boundsMoved(const std::vector<std::size_t>& before, const std::vector<std::size_t>& later) {
  if (before.size() != later.size()) return true;
  for (std::size_t k = 0; k < before.size(); ++k)
    if (std::abs(static_cast<double>(before[k]) - static_cast<double>(later[k])) >= kTransmissionPauseMs / 4)
      return true;
  return false;
}

// The marks of `spans` within [fromMs, toMs).
Transmission marksWithin(const std::vector<MarkSpan>& spans, std::size_t fromMs, std::size_t toMs) {
  std::size_t first = 0;
  while (first < spans.size() && spans[first].start < static_cast<double>(fromMs)) ++first;
  std::size_t last = first;
  while (last < spans.size() && spans[last].end <= static_cast<double>(toMs)) ++last;
  return {first, last - first};
}

// The marks of `whole` within [fromMs, toMs) and their reading, where
// they are fewer than kLeastTransmissionMarks (a sender's short reply,
// parted from its next line by a quiet that held another station, is read
// better at the speed learnt from all it sent); nothing where they are more.
std::optional<SoftReading> fewMarksOf(const SoftReading& whole, std::size_t fromMs, std::size_t toMs) {
  const std::vector<MarkSpan> spans = markSpans(whole.soft.keying);
  const Transmission within = marksWithin(spans, fromMs, toMs);
  const std::size_t first = within.firstMark, last = first + within.marks;
  if (last == first || last - first >= kLeastTransmissionMarks || whole.heard.morse.size() != spans.size())
    return std::nullopt;
  // Not another sender's short reply, whose speed is its own.
  const std::optional<double> dot = dotOfMarks(whole.soft.keying, within);
  const std::optional<double> wholeDot = dotOfMarks(whole.soft.keying, {0, spans.size()});
  if (dot && wholeDot && sendersDiffer(*dot, *wholeDot)) return std::nullopt;
  SoftReading few;
  few.soft.dotMs = whole.soft.dotMs;
  few.soft.dotSnr = whole.soft.dotSnr;
  few.soft.laws = whole.soft.laws;
  few.soft.eachKindSeen = whole.soft.eachKindSeen;
  few.soft.keying.start = static_cast<std::size_t>(std::lround(spans[first].start)) - fromMs;
  const auto lengths = whole.soft.keying.lengths.begin();
  few.soft.keying.lengths.assign(lengths + static_cast<std::ptrdiff_t>(2 * first),
                                 lengths + static_cast<std::ptrdiff_t>(2 * last - 1));
  const Heard& heard = whole.heard;
  few.heard.morse = heard.morse.substr(first, last - first);
  few.heard.dashProbability.assign(heard.dashProbability.begin() + static_cast<std::ptrdiff_t>(first),
                                   heard.dashProbability.begin() + static_cast<std::ptrdiff_t>(last));
  few.heard.gapCosts.assign(heard.gapCosts.begin() + static_cast<std::ptrdiff_t>(first),
                            heard.gapCosts.begin() + static_cast<std::ptrdiff_t>(last - 1));
  if (heard.markOdds.size() == spans.size())
    few.heard.markOdds.assign(heard.markOdds.begin() + static_cast<std::ptrdiff_t>(first),
                              heard.markOdds.begin() + static_cast<std::ptrdiff_t>(last));
  few.heard.dotSeconds = heard.dotSeconds;
  few.heard.letterGapSeconds = heard.letterGapSeconds;
  few.heard.wordGapSeconds = heard.wordGapSeconds;
  return few;
}

// A stretch of the sums read alone: where it begins (ms), its keying and
// what it says.
struct PartReading {
  std::size_t fromMs = 0;
  SoftKeying soft;
  Heard heard;
};

// `sums` over [from, to), turned to their tone where `centreEach`.
std::vector<std::complex<float>> stretchOf(const std::vector<std::complex<float>>& sums, std::size_t from,
                                           std::size_t to, bool centreEach) {
  std::vector<std::complex<float>> own(sums.begin() + static_cast<std::ptrdiff_t>(from),
                                       sums.begin() + static_cast<std::ptrdiff_t>(to));
  if (centreEach) centreOnTone(own);
  return own;
}

// Of `parts`, the one read from kLeastTransmissionMarks marks or more
// whose dot lies nearest `dotMs` and not kOtherSenderRatio from it.
const PartReading* senderOf(const std::vector<std::optional<PartReading>>& parts, double dotMs) {
  const PartReading* nearest = nullptr;
  double nearestRatio = 0;
  for (const std::optional<PartReading>& part : parts) {
    if (!part || part->soft.keying.marks() < kLeastTransmissionMarks) continue;
    const std::optional<double> dot = dotOfMarks(part->soft.keying, {0, part->soft.keying.marks()});
    if (!dot || sendersDiffer(*dot, dotMs)) continue;
    const double ratio = std::max(*dot, dotMs) / std::min(*dot, dotMs);
    if (!nearest || ratio < nearestRatio) nearest = &*part, nearestRatio = ratio;
  }
  return nearest;
}

// Each stretch of `sums` from one of `bounds` to the next read alone, and
// the readings joined; nothing when a stretch reads no keying alone, or
// when their speeds lie less than kOtherSenderRatio apart: one sender.
// A stretch of fewer than kLeastTransmissionMarks marks in `whole` (a
// short reply: "tu pa0t test") says too little to learn its sender from:
// it is read by the sender of a longer stretch whose dot it shares, else
// as `whole` read it (fewMarksOf), else alone.
std::optional<SoftReading> readEachAlone(const std::vector<std::complex<float>>& sums,
                                         const std::vector<std::size_t>& bounds, const SoftKeyingSettings& settings,
                                         bool centreEach, const std::vector<bool>& unread = {},
                                         const SoftReading* whole = nullptr) {
  const auto fromOf = [&](std::size_t k) { return std::min(sums.size(), bounds[k]); };
  const auto toOf = [&](std::size_t k) {
    return k + 1 < bounds.size() ? std::min(sums.size(), bounds[k + 1]) : sums.size();
  };
  const auto quietAt = [&](std::size_t k) { return k < unread.size() && unread[k]; };
  const auto readAlone = [&](std::size_t k) {
    PartReading part{fromOf(k), softKeyingOf(stretchOf(sums, fromOf(k), toOf(k), centreEach), settings), {}};
    part.heard = readSoftKeying(part.soft);
    return part;
  };
  std::vector<std::optional<PartReading>> parts(bounds.size());
  std::vector<std::pair<std::size_t, Transmission>> replies;  // the part, and its marks in `whole`
  const std::vector<MarkSpan> wholeSpans = whole ? markSpans(whole->soft.keying) : std::vector<MarkSpan>{};
  for (std::size_t k = 0; k < bounds.size(); ++k) {
    const Transmission within = marksWithin(wholeSpans, fromOf(k), toOf(k));
    if (!quietAt(k) && whole && within.marks < kLeastTransmissionMarks)
      replies.emplace_back(k, within);
    else
      parts[k] = readAlone(k);
  }
  for (const auto& [k, within] : replies) {
    const std::optional<double> dot = dotOfMarks(whole->soft.keying, within);
    if (const PartReading* sender = dot ? senderOf(parts, *dot) : nullptr) {
      PartReading part{fromOf(k), softKeyingAt(stretchOf(sums, fromOf(k), toOf(k), centreEach), sender->soft.dotMs,
                                               sender->soft.laws, settings), {}};
      part.heard = readSoftKeying(part.soft, readByLaws(sender->soft));
      parts[k] = std::move(part);
    } else if (std::optional<SoftReading> few = fewMarksOf(*whole, fromOf(k), toOf(k))) {
      parts[k] = PartReading{fromOf(k), std::move(few->soft), std::move(few->heard)};
    } else {
      parts[k] = readAlone(k);
    }
  }
  SoftReading joined;
  std::size_t longest = 0;
  double fastest = 0, slowest = 0;
  bool allOdds = true, allKinds = true, anotherHeard = false;
  for (std::size_t k = 0; k < parts.size(); ++k) {
    const SoftKeying& part = parts[k]->soft;
    const Heard& heard = parts[k]->heard;
    // A quiet read alone gives a transmission, or nothing.
    if (quietAt(k) && part.keying.marks() < kLeastTransmissionMarks) continue;
    if (part.keying.lengths.empty()) return std::nullopt;
    anotherHeard = anotherHeard || quietAt(k);
    fastest = fastest == 0 ? part.dotMs : std::min(fastest, part.dotMs);
    slowest = std::max(slowest, part.dotMs);
    allOdds = allOdds && heard.markOdds.size() == heard.morse.size();
    allKinds = allKinds && part.kinds.size() == part.keying.lengths.size();
    if (heard.morse.size() > longest) {
      longest = heard.morse.size();
      joined.soft.dotMs = part.dotMs;
      joined.soft.dotSnr = part.dotSnr;
      joined.soft.laws = part.laws;
      joined.soft.eachKindSeen = part.eachKindSeen;
      joined.heard.dotSeconds = heard.dotSeconds;
      joined.heard.letterGapSeconds = heard.letterGapSeconds;
      joined.heard.wordGapSeconds = heard.wordGapSeconds;
    }
    joined.heard.senders.push_back(
        {joined.heard.morse.size(), heard.dotSeconds, heard.letterGapSeconds, heard.wordGapSeconds});
    appendKeying(joined.soft.keying, part.keying, parts[k]->fromMs);
    appendHeard(joined.heard, heard);
    if (!joined.soft.kinds.empty()) joined.soft.kinds.push_back(SegmentKind::word);
    joined.soft.kinds.insert(joined.soft.kinds.end(), part.kinds.begin(), part.kinds.end());
    joined.soft.markOdds.insert(joined.soft.markOdds.end(), part.markOdds.begin(), part.markOdds.end());
  }
  if (!anotherHeard && !sendersDiffer(fastest, slowest)) return std::nullopt;
  if (!allOdds) joined.heard.markOdds.clear();
  if (!allKinds) joined.soft.kinds.clear();
  if (joined.soft.markOdds.size() != joined.soft.keying.marks()) joined.soft.markOdds.clear();
  return joined;
}

// The mean power of `sums` over [from, to).
double meanPower(const std::vector<std::complex<float>>& sums, std::size_t from, std::size_t to) {
  double total = 0;
  for (std::size_t t = from; t < to; ++t) total += std::norm(sums[t]);
  return to > from ? total / static_cast<double>(to - from) : 0;
}

// Where each part of `sums` begins, and whether it is a quiet between
// transmissions that holds what the whole reading did not hear (its mean
// power kUnheardPowerRatio times that of the keying's spaces inside its
// transmissions, or more): a weaker station answering a louder one, its
// marks judged against the louder one's amplitude, was read as no keying.
struct Parts {
  std::vector<std::size_t> bounds;
  std::vector<bool> unread;
};
Parts partsOf(const std::vector<std::complex<float>>& sums, const Keying& keying,
              const std::vector<Transmission>& runs) {
  const std::vector<MarkSpan> spans = markSpans(keying);
  Parts parts;
  if (spans.empty()) return parts;
  double spacePower = 0, spaceMs = 0;
  for (std::size_t i = 0; i + 1 < spans.size(); ++i) {
    if (keying.spaceAfter(i) >= kTransmissionPauseMs) continue;
    const auto from = std::min(sums.size(), static_cast<std::size_t>(spans[i].end));
    const auto to = std::min(sums.size(), static_cast<std::size_t>(spans[i + 1].start));
    spacePower += meanPower(sums, from, to) * static_cast<double>(to - std::min(to, from));
    spaceMs += static_cast<double>(to - std::min(to, from));
  }
  const double noise = spaceMs > 0 ? spacePower / spaceMs : 0;
  const auto margin = static_cast<std::size_t>(kUnheardMarginMs);
  const auto unheard = [&](double fromMs, double toMs) {
    const auto from = static_cast<std::size_t>(std::max(0.0, fromMs)) + margin;
    const auto to = std::min(sums.size(), static_cast<std::size_t>(std::max(0.0, toMs)));
    return noise > 0 && to >= from + margin + static_cast<std::size_t>(kLeastUnheardMs) &&
           meanPower(sums, from, to - margin) >= kUnheardPowerRatio * noise;
  };
  const auto add = [&](std::size_t bound, bool unread) {
    parts.bounds.push_back(bound);
    parts.unread.push_back(unread);
  };
  const auto first = static_cast<std::size_t>(spans.front().start);
  if (unheard(0, spans.front().start)) {
    add(0, true);
    add(first - std::min(first, margin), false);
  } else {
    add(0, false);
  }
  // Every quiet, within a run (of too few marks to part) or between two.
  std::size_t run = 1;
  for (std::size_t i = 0; i + 1 < spans.size(); ++i) {
    if (keying.spaceAfter(i) < kTransmissionPauseMs) continue;
    const bool between = run < runs.size() && runs[run].firstMark == i + 1;
    if (between) ++run;
    const double end = spans[i].end, start = spans[i + 1].start;
    if (unheard(end, start)) {
      add(static_cast<std::size_t>(end) + margin, true);
      add(static_cast<std::size_t>(start) - margin, false);
    } else if (between) {
      add(static_cast<std::size_t>(std::lround((end + start) / 2)), false);
    }
  }
  if (unheard(spans.back().end, static_cast<double>(sums.size())))
    add(static_cast<std::size_t>(spans.back().end) + margin, true);
  return parts;
}

}  // namespace

SoftReading readTransmissions(std::vector<std::complex<float>> sums, const SoftKeyingSettings& settings,
                              bool centreEach) {
  std::vector<std::complex<float>> all = sums;
  SoftReading whole{softKeyingOf(std::move(all), settings), {}};
  const std::vector<Transmission> runs = transmissionsOf(whole.soft.keying);
  const Parts parts = partsOf(sums, whole.soft.keying, runs);
  const bool unheard = std::find(parts.unread.begin(), parts.unread.end(), true) != parts.unread.end();
  whole.heard = readSoftKeying(whole.soft);
  if (!unheard && (runs.size() < 2 || !sendersMayDiffer(whole.soft.keying, runs))) return whole;
  const std::vector<std::size_t>& bounds = parts.bounds;
  std::optional<SoftReading> joined = readEachAlone(sums, bounds, settings, centreEach, parts.unread, &whole);
  if (!joined) return whole;
  // Read at one speed and on one tone, the whole may miss a weaker
  // sender's marks, and part its transmission within or join it to the
  // next: read alone, each is heard better, and its bounds are sought
  // again from those readings, once. Not where a quiet held what the whole
  // did not hear: its bounds are known, and sought again they joined a
  // short reply before it ("tu pa4t test") to it.
  const std::vector<Transmission> again = transmissionsOf(joined->soft.keying);
  if (again.size() >= 2 && !unheard) {
    const std::vector<std::size_t> better = boundsOf(joined->soft.keying, again);
    if (boundsMoved(bounds, better))
      if (std::optional<SoftReading> reread = readEachAlone(sums, better, settings, centreEach)) joined = std::move(reread);
  }
  return std::move(*joined);
}
