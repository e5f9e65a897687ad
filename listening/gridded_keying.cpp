#include "gridded_keying.hpp"

#include "lettered_keying.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// How well the starts line up on units of `unitMs`: the size of their mean
// phasor on that period (1 all on the grid, about 1/√n for starts at
// random), and the phase of the grid (ms after the first start).
struct Alignment {
  double coherence = 0, phaseMs = 0;
};
Alignment alignmentOf(const std::vector<double>& startsMs, double unitMs) {
  std::complex<double> sum = 0.0;
  for (double start : startsMs) sum += std::polar(1.0, 2 * std::numbers::pi * (start - startsMs.front()) / unitMs);
  const double turn = std::arg(sum) / (2 * std::numbers::pi);
  return {std::abs(sum) / static_cast<double>(startsMs.size()), (turn < 0 ? turn + 1 : turn) * unitMs};
}

// The units of certain quiet after a stretch (more than a model on units
// keys as a space: kLongestSpaceDots), and how far a tone would stand out
// there (times the amplitude read last).
constexpr std::size_t kKnownQuietUnits = 16;
constexpr double kKnownQuietLevel = 3;

// The spread of the gaps' laws on the first reading of a grid.
constexpr double kLooseGapSpread = 0.3;

// Starts this far (in units) off the grid found are not its (a mark the
// noise made, or broke at its start) and do not move it.
constexpr double kOffGridUnits = 0.25;

}  // namespace

// The unit is found as a spectrum's peak: every unit within the reach is
// tried, apart by a fiftieth of a unit's turn over the whole span (the
// starts' phasors, summed, hold together only within about a unit²/span of
// the true one), and the most coherent wins. Then the starts on it
// (within kOffGridUnits) are fitted by least squares, start = a + k·unit,
// which places the grid to a fraction of a millisecond over a line.
std::optional<KeyingGrid> gridOf(const std::vector<double>& startsMs, double unitMs) {
  if (startsMs.size() < kLeastGridMarks || unitMs <= 0) return std::nullopt;
  const double span = startsMs.back() - startsMs.front();
  const double units = std::max(1.0, span / unitMs);
  const double tried = unitMs * 0.02 / units;
  double bestUnit = unitMs;
  Alignment best;
  for (double unit = unitMs * (1 - kGridUnitReach); unit <= unitMs * (1 + kGridUnitReach); unit += tried) {
    const Alignment alignment = alignmentOf(startsMs, unit);
    if (alignment.coherence > best.coherence) best = alignment, bestUnit = unit;
  }
  if (best.coherence < kLeastGridCoherence) return std::nullopt;
  const double origin = startsMs.front() + best.phaseMs;
  double n = 0, sk = 0, skk = 0, st = 0, skt = 0;
  for (double start : startsMs) {
    const double k = std::round((start - origin) / bestUnit);
    if (std::abs(start - origin - k * bestUnit) > kOffGridUnits * bestUnit) continue;
    n += 1, sk += k, skk += k * k, st += start, skt += k * start;
  }
  const double determinant = n * skk - sk * sk;
  KeyingGrid grid{origin, bestUnit};
  if (n >= 2 && determinant > 0) {
    grid.unitMs = (n * skt - sk * st) / determinant;
    grid.startMs = (st - grid.unitMs * sk) / n;
  }
  return grid;
}

namespace {

// The sums' running total at a moment between milliseconds (each
// millisecond's sum spread evenly over it).
class RunningSum {
 public:
  explicit RunningSum(std::span<const std::complex<float>> sums) : total_(sums.size() + 1, 0.0), sums_(sums) {
    for (std::size_t t = 0; t < sums.size(); ++t) total_[t + 1] = total_[t] + std::complex<double>(sums[t]);
  }
  std::complex<double> at(double ms) const {
    const double clamped = std::clamp(ms, 0.0, static_cast<double>(sums_.size()));
    const auto whole = static_cast<std::size_t>(clamped);
    if (whole >= sums_.size()) return total_.back();
    return total_[whole] + (clamped - static_cast<double>(whole)) * std::complex<double>(sums_[whole]);
  }

 private:
  std::vector<std::complex<double>> total_;
  std::span<const std::complex<float>> sums_;
};

// The laws on units: marks of one and three, spaces inside letters of
// one, gaps between letters and words of `letterUnits` and `wordUnits`.
KeyingPriors gridLaws(const KeyingPriors& laws, double unitMs, double letterUnits, double wordUnits, double spread,
                      double wordSpread) {
  KeyingPriors p = laws;
  p.dashDots = 3, p.innerDots = 1;
  p.letterDots = letterUnits, p.wordDots = wordUnits;
  p.dotSpread = p.dashSpread = p.innerSpread = kGridLawSpread;
  p.letterSpread = spread, p.wordSpread = wordSpread;
  p.idleMeanMs = laws.idleMeanMs / unitMs;
  return p;
}

// The length (in units) most gaps of `kind` in `path` have; none where
// fewer than kLeastGapsSeen are.
constexpr std::size_t kLeastGapsSeen = 3;
std::optional<double> usualGap(const KeyingPath& path, SegmentKind kind) {
  std::vector<std::size_t> counts;
  std::size_t seen = 0;
  for (const KeyingSegment& s : path.segments) {
    if (s.mark || s.idle || s.kind != kind) continue;
    if (counts.size() <= s.steps) counts.resize(s.steps + 1, 0);
    ++counts[s.steps], ++seen;
  }
  if (seen < kLeastGapsSeen) return std::nullopt;
  return static_cast<double>(std::max_element(counts.begin(), counts.end()) - counts.begin());
}

// `segments` with a quiet of `ms` more before them, from 0.
void prependQuiet(std::vector<KeyingSegment>& segments, std::size_t ms) {
  if (ms == 0) return;
  if (!segments.empty() && !segments.front().mark) {
    segments.front().steps += ms;
    segments.front().from = 0;
  } else {
    segments.insert(segments.begin(), KeyingSegment{0, ms, false, true});
  }
  for (std::size_t i = 1; i < segments.size(); ++i) segments[i].from = segments[i - 1].from + segments[i - 1].steps;
}

}  // namespace

KeyingPath griddedKeying(std::span<const std::complex<float>> sums, std::size_t fromMs, std::size_t toMs,
                         const KeyingGrid& grid, const ToneAt& tone, const KeyingPriors& laws, double dotMs) {
  KeyingPath path;
  const double unit = grid.unitMs;
  const auto first = static_cast<long>(std::ceil((static_cast<double>(fromMs) - grid.startMs) / unit));
  const auto last = static_cast<long>(std::floor((static_cast<double>(toMs) - grid.startMs) / unit));  // exclusive
  const auto msAt = [&](long k) {
    return static_cast<std::size_t>(std::clamp(std::lround(grid.startMs + static_cast<double>(k) * unit),
                                               static_cast<long>(fromMs), static_cast<long>(toMs))) - fromMs;
  };
  if (last - first < 2) {
    path.segments.push_back({0, toMs - fromMs, false, true});
    return path;
  }
  const RunningSum running(sums);
  std::vector<std::complex<float>> slots;
  std::vector<double> noise, amplitude;
  const auto levelAt = [&](std::span<const float> levels, double ms) {
    return static_cast<double>(levels[std::min(static_cast<std::size_t>(std::max(ms, 0.0)) / tone.blockMs,
                                               levels.size() - 1)]);
  };
  for (long k = first; k < last; ++k) {
    const double a = grid.startMs + static_cast<double>(k) * unit, b = a + unit;
    slots.push_back(std::complex<float>(running.at(b) - running.at(a)));
    // A unit's sum holds unit·A of the tone and unit·σ² of noise.
    noise.push_back(unit * levelAt(tone.noise, (a + b) / 2));
    amplitude.push_back(unit * levelAt(tone.amplitude, (a + b) / 2));
  }
  // The keying ends within the stretch: past its end the key is taken up
  // for certain (no sum where a tone would stand far out of the noise)
  // long enough to be idle, so the quiet at the end is read as the end and
  // not as a gap some invented dot must close (at the end of a recording
  // the quiet after the last character may be shorter than any gap).
  for (std::size_t k = 0; k < kKnownQuietUnits; ++k) {
    slots.emplace_back(0.0f, 0.0f);
    noise.push_back(noise.back());
    amplitude.push_back(kKnownQuietLevel * amplitude.back());
  }
  const KeyingEvidence evidence(slots, 1, noise, amplitude, KeyingEvidence::kPieceMs / unit);
  // The gaps between letters and words are learnt on the grid: read first
  // with the sender's laws as learnt (loosely), then with the lengths most
  // gaps of each kind took (tightly). A sender's gaps between words are
  // its own: unixcw's cw keys ten units, ebook2cw seven.
  const double toUnits = dotMs / unit;
  const double letterUnits = std::max(2.0, laws.letterDots * toUnits);
  const double wordUnits = std::max(letterUnits + 2, laws.wordDots * toUnits);
  const KeyingModel loose(1.0, 1, gridLaws(laws, unit, letterUnits, wordUnits, kLooseGapSpread, kLooseGapSpread),
                          KeyingModel::Lengths::whole);
  const KeyingPath firstReading = likeliestLetteredKeying(loose, evidence);
  // A kind seen too rarely to learn keeps its loose law.
  const std::optional<double> letterUsual = usualGap(firstReading, SegmentKind::letter);
  const std::optional<double> wordUsual = usualGap(firstReading, SegmentKind::word);
  const double letterAt = letterUsual.value_or(letterUnits);
  const KeyingModel model(1.0, 1,
                          gridLaws(laws, unit, letterAt, std::max(letterAt + 2, wordUsual.value_or(wordUnits)),
                                   letterUsual ? kGridLawSpread : kLooseGapSpread,
                                   wordUsual ? kGridLawSpread : kLooseGapSpread),
                          KeyingModel::Lengths::whole);
  const KeyingPath units = likeliestLetteredKeying(model, evidence);
  for (const KeyingSegment& s : units.segments) {
    const std::size_t a = msAt(first + static_cast<long>(s.from)), b = msAt(first + static_cast<long>(s.from + s.steps));
    if (b > a) path.segments.push_back({a, b - a, s.mark, s.idle, s.kind});
  }
  path.score = units.score;
  if (!path.segments.empty()) prependQuiet(path.segments, path.segments.front().from);
  const std::size_t covered = path.segments.empty() ? 0 : path.segments.back().from + path.segments.back().steps;
  if (covered < toMs - fromMs) {
    if (!path.segments.empty() && !path.segments.back().mark) {
      path.segments.back().steps += toMs - fromMs - covered;
    } else {
      path.segments.push_back({covered, toMs - fromMs - covered, false, true});
    }
  }
  return path;
}
