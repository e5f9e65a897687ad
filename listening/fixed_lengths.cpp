/*
 * Measures how closely a keying keeps a machine's timing. Intervals from one mark's start to the
 * next are read off the path's segments and classed by mark and gap kind. Each class gets a
 * trimmed mean length. Runs of consecutive classed intervals are then compared with the sum of
 * their class lengths, and the result is the median of those run errors, in units.
 */
#include "fixed_lengths.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

namespace {

// An interval's class: a dot or a dash, then a gap inside a letter, between
// letters or between words; none where a kind was not read or the key idled.
constexpr std::size_t kClasses = 6;
// The class index is 2·gap kind, plus 1 for a dash: a dash before a letter gap is 3, and a dot
// before a word gap is 4.
std::optional<std::size_t> classOf(const KeyingSegment& mark, const KeyingSegment& gap) {
  if (gap.idle || (mark.kind != SegmentKind::dot && mark.kind != SegmentKind::dash)) return std::nullopt;
  std::size_t gapKind = 0;
  switch (gap.kind) {
    case SegmentKind::inner: gapKind = 0; break;
    case SegmentKind::letter: gapKind = 1; break;
    case SegmentKind::word: gapKind = 2; break;
    default: return std::nullopt;
  }
  return 2 * gapKind + (mark.kind == SegmentKind::dash ? 1 : 0);
}

struct Interval {
  double fromMs, ms;
  std::optional<std::size_t> kind;
};

std::vector<Interval> intervalsOf(const KeyingPath& path, std::size_t stepMs) {
  std::vector<Interval> intervals;
  const std::vector<KeyingSegment>& s = path.segments;
  // Only mark–gap–mark triples make an interval, so the last mark, with no mark after it, gives
  // none.
  for (std::size_t i = 0; i + 2 < s.size(); ++i) {
    if (!s[i].mark || s[i + 1].mark || !s[i + 2].mark) continue;
    intervals.push_back({static_cast<double>(s[i].from * stepMs), static_cast<double>((s[i + 2].from - s[i].from) * stepMs),
                         classOf(s[i], s[i + 1])});
  }
  return intervals;
}

// Takes its argument by copy because nth_element reorders it. For an even count it returns the
// upper of the two middle values.
double medianOf(std::vector<double> xs) {
  std::nth_element(xs.begin(), xs.begin() + static_cast<std::ptrdiff_t>(xs.size() / 2), xs.end());
  return xs[xs.size() / 2];
}

std::array<double, kClasses> classLengths(const std::vector<Interval>& intervals, double unitMs) {
  std::array<std::vector<double>, kClasses> byClass;
  for (const Interval& interval : intervals)
    if (interval.kind) byClass[*interval.kind].push_back(interval.ms);
  std::array<double, kClasses> lengths{};
  for (std::size_t k = 0; k < kClasses; ++k) {
    if (byClass[k].empty()) continue;
    const double median = medianOf(byClass[k]);
    double sum = 0, count = 0;
    for (double ms : byClass[k])
      if (std::abs(ms - median) <= kStrayTrimUnits * unitMs) sum += ms, count += 1;
    lengths[k] = sum / count;
  }
  return lengths;
}

}  // namespace

double timingStray(const KeyingPath& path, std::size_t stepMs, double unitMs) {
  const std::vector<Interval> intervals = intervalsOf(path, stepMs);
  const std::array<double, kClasses> lengths = classLengths(intervals, unitMs);
  std::vector<double> strays;
  // A run of intervals counts where they follow one another, each classed.
  for (std::size_t i = 0; i + kStraySpanMarks <= intervals.size(); ++i) {
    double actual = 0, expected = 0;
    bool whole = true;
    for (std::size_t j = i; j < i + kStraySpanMarks && whole; ++j) {
      const Interval& interval = intervals[j];
      // A run breaks at an unclassed interval, or where an interval does not start exactly where
      // the previous one ended, which happens when segments between them formed no triple.
      whole = interval.kind && (j == i || interval.fromMs == intervals[j - 1].fromMs + intervals[j - 1].ms);
      if (whole) actual += interval.ms, expected += lengths[*interval.kind];
    }
    if (whole) strays.push_back(std::abs(actual - expected) / unitMs);
  }
  return strays.empty() ? std::numeric_limits<double>::infinity() : medianOf(std::move(strays));
}
