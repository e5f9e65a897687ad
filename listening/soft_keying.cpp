#include "soft_keying.hpp"

#include "fixed_lengths.hpp"
#include "gridded_keying.hpp"
#include "lettered_keying.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <optional>
#include <vector>

namespace {

double percentileOf(std::vector<double> values, double fraction) {
  if (values.empty()) return 0;
  const auto at = static_cast<std::ptrdiff_t>(fraction * static_cast<double>(values.size() - 1));
  std::nth_element(values.begin(), values.begin() + at, values.end());
  return values[static_cast<std::size_t>(at)];
}

// The tone's sum over milliseconds [from, to).
std::complex<double> sumOf(std::span<const std::complex<float>> sums, std::size_t from, std::size_t to) {
  std::complex<double> sum = 0.0;
  for (std::size_t t = from; t < std::min(to, sums.size()); ++t) sum += std::complex<double>(sums[t]);
  return sum;
}

// The tone's levels are kept by block of kLevelBlockMs (bounding their
// memory: 17 MB for six hours).
constexpr std::size_t kLevelBlockMs = 10;

// What the sound holds at the tone, by block: the noise's σ² (of one
// millisecond's sum) and the tone's amplitude A.
struct ToneLevels {
  std::vector<float> noise, amplitude;
  double noiseAt(std::size_t ms) const { return noise[std::min(ms / kLevelBlockMs, noise.size() - 1)]; }
  double amplitudeAt(std::size_t ms) const {
    return amplitude[std::min(ms / kLevelBlockMs, amplitude.size() - 1)];
  }
};

// σ² by block from the differences of neighbouring sums of kNoiseSumMs
// each: with the key steady (up or down) a difference is noise alone, of
// variance 2·n·σ², whose squared size is exponential. Where the key moves,
// a difference stands out: at 40 wpm a third of them do, so the noise is
// read off their 30th percentile (2·n·σ²·−ln 0.7 for noise alone), which
// ignores them. (Sums of a single millisecond would measure the mixer's
// image, twice the tone's frequency away, as noise: a millisecond holds
// no whole number of its cycles, five hold nearly one.)
// The percentile is taken a quarter of a second at a time, and the noise
// of a moment is the upper quartile of those within kNoiseReachMs: the
// noise may change (a squelch opens, hiss follows a station), and silence
// has none; where it changes, the louder side holds near the change (with
// the median, the last second of a station before digital silence was read
// as noiseless, and every dip of its noise split a dash: bench/hearing.py
// dev, 300 s of silence after 10 dB).
constexpr std::size_t kNoiseSumMs = 5, kNoiseQuarterMs = 250, kNoiseReachMs = 1000;
constexpr double kNoisePercentile = 0.3;
std::vector<float> noiseByBlock(std::span<const std::complex<float>> sums, double differenceShare) {
  std::vector<std::complex<double>> fives;
  for (std::size_t from = 0; from + kNoiseSumMs <= sums.size(); from += kNoiseSumMs)
    fives.push_back(sumOf(sums, from, from + kNoiseSumMs));
  const std::size_t perQuarter = kNoiseQuarterMs / kNoiseSumMs;
  const double scale = differenceShare * 2 * static_cast<double>(kNoiseSumMs) * -std::log(1 - kNoisePercentile);
  std::vector<double> quarters;
  for (std::size_t from = 0; from < fives.size(); from += perQuarter) {
    std::vector<double> squares;
    for (std::size_t k = std::max<std::size_t>(from, 1); k < std::min(fives.size(), from + perQuarter); ++k)
      squares.push_back(std::norm(fives[k] - fives[k - 1]));
    quarters.push_back(percentileOf(std::move(squares), kNoisePercentile) / scale);
  }
  if (quarters.empty()) quarters.push_back(0);
  const std::size_t reach = kNoiseReachMs / kNoiseQuarterMs;
  std::vector<double> local(quarters.size());
  for (std::size_t q = 0; q < quarters.size(); ++q) {
    const auto from = quarters.begin() + static_cast<std::ptrdiff_t>(q >= reach ? q - reach : 0);
    const auto to = quarters.begin() + static_cast<std::ptrdiff_t>(std::min(quarters.size(), q + reach + 1));
    local[q] = percentileOf(std::vector<double>(from, to), 0.75);
  }
  std::vector<float> noise((sums.size() + kLevelBlockMs - 1) / kLevelBlockMs);
  for (std::size_t b = 0; b < noise.size(); ++b)
    noise[b] = static_cast<float>(local[std::min(b * kLevelBlockMs / kNoiseQuarterMs, local.size() - 1)]);
  return noise;
}

}  // namespace

// The difference of neighbouring sums is the filtered noise weighed by +1
// over one sum's milliseconds and -1 over the previous one's: its variance
// is σ² times the squared weights of that kernel convolved with the taps.
double noiseDifferenceShareOf(const std::vector<double>& taps) {
  std::vector<double> kernel(2 * kNoiseSumMs, -1.0);
  std::fill(kernel.begin() + kNoiseSumMs, kernel.end(), 1.0);
  double squares = 0;
  for (std::size_t m = 0; m + 1 < kernel.size() + taps.size(); ++m) {
    double weight = 0;
    for (std::size_t k = 0; k < kernel.size(); ++k)
      if (m >= k && m - k < taps.size()) weight += kernel[k] * taps[m - k];
    squares += weight * weight;
  }
  return squares / static_cast<double>(kernel.size());
}

namespace {

// A first amplitude, the same for every block: windows of `windowMs` whose
// squared sum stands kKeyedWindow times above their noise's (n·σ²) hold the
// key down (noise alone does so once in 55 windows), and such a sum is
// (n·A)² + n·σ²: their median. Where none stands out, none.
constexpr double kKeyedWindow = 4;
std::vector<float> firstAmplitude(std::span<const std::complex<float>> sums, const std::vector<float>& noise,
                                  std::size_t windowMs) {
  std::vector<double> keyed;
  const double n = static_cast<double>(windowMs);
  for (std::size_t from = 0; from + windowMs <= sums.size(); from += windowMs) {
    const double energy = std::norm(sumOf(sums, from, from + windowMs)), expected = n * noise[from / kLevelBlockMs];
    if (energy > kKeyedWindow * expected) keyed.push_back(energy - expected);
  }
  const double a = std::sqrt(std::max(percentileOf(std::move(keyed), 0.5), 0.0)) / n;
  return std::vector<float>(noise.size(), static_cast<float>(a));
}

// No moment's noise is taken for less than the tone's amplitude allows:
// A²/σ² of one millisecond's sum at most kMostSnrPerMs (30 dB; a station
// 27 dB above the noise in 2.4 kHz). On a clean recording the differences
// measure next to no noise, and likelihoods that sure would turn the
// least mismatch of the model (the keyer's edges, the amplitude followed)
// into a split mark.
constexpr double kMostSnrPerMs = 30;
std::vector<float> noiseWithFloor(const std::vector<float>& measured, const std::vector<float>& amplitude) {
  std::vector<float> noise(measured.size());
  for (std::size_t b = 0; b < noise.size(); ++b)
    noise[b] = std::max(measured[b], static_cast<float>(amplitude[b] * amplitude[b] / kMostSnrPerMs));
  return noise;
}

// How far outside the speeds tried a learnt dot may lie (see refine).
constexpr double kSpeedMargin = 2;

struct Reading {
  KeyingPath path;
  double dotMs;
  std::size_t stepMs;
};

// What the sums from `startMs` on, `ms` of them, say of the key, by the levels.
KeyingEvidence evidenceOver(std::span<const std::complex<float>> sums, std::size_t startMs, std::size_t ms,
                            std::size_t stepMs, const ToneLevels& levels) {
  std::vector<double> noise, amplitude;
  for (std::size_t at = startMs + stepMs / 2; at < startMs + ms; at += stepMs) {
    noise.push_back(levels.noiseAt(at));
    amplitude.push_back(levels.amplitudeAt(at));
  }
  return KeyingEvidence(sums.subspan(startMs, ms), stepMs, noise, amplitude);
}

// The likeliest keying of the sums from `startMs` on, `ms` of them.
KeyingPath windowPath(std::span<const std::complex<float>> sums, std::size_t startMs, std::size_t ms, double dotMs,
                      std::size_t stepMs, const ToneLevels& levels, const KeyingPriors& priors, bool lettered) {
  const KeyingEvidence evidence = evidenceOver(sums, startMs, ms, stepMs, levels);
  const KeyingModel model(dotMs, stepMs, priors);
  return lettered ? likeliestLetteredKeying(model, evidence) : likeliestKeying(model, evidence);
}

// A long recording is read a window at a time, bounding the memory by the
// window (the decoder keeps about 80 bytes a step): each window reaches
// kWindowOverlapMs past kWindowMs, and what it reads is kept up to the last
// quiet that starts within kWindowMs; the next window starts at that quiet,
// read again as the quiet before a keying. A quiet is where the key is up
// for sure enough to end a path there: the best path's own choice, taken
// kWindowOverlapMs before its window's end, where what comes later no
// longer moves it (a path's choices settle within a few characters). Read
// with the code, the quiet is one between characters: the next window reads
// a letter cut at a space inside it from its root, as a character of its own.
// (The decoder read with the code keeps about 4 bytes a node a step more.)
constexpr std::size_t kWindowMs = 120000, kWindowOverlapMs = 10000;

KeyingPath pathAt(std::span<const std::complex<float>> sums, double dotMs, std::size_t stepMs, const ToneLevels& levels,
                  const KeyingPriors& priors, bool lettered = false) {
  KeyingPath whole;
  std::size_t start = 0;
  const std::size_t usable = sums.size() / stepMs * stepMs;
  while (start < usable) {
    const std::size_t ms = std::min(usable - start, kWindowMs + kWindowOverlapMs);
    KeyingPath path = windowPath(sums, start, ms, dotMs, stepMs, levels, priors, lettered);
    const std::size_t offset = start / stepMs;
    std::size_t keep = path.segments.size();
    if (start + ms < usable) {
      keep = 0;
      for (std::size_t i = 0; i < path.segments.size(); ++i)
        if (!path.segments[i].mark && path.segments[i].kind != SegmentKind::inner &&
            path.segments[i].from * stepMs <= kWindowMs)
          keep = i;
    }
    for (std::size_t i = 0; i < keep; ++i) {
      KeyingSegment segment = path.segments[i];
      segment.from += offset;
      whole.segments.push_back(segment);
    }
    whole.score += path.score;
    if (keep == path.segments.size()) break;
    const std::size_t next = path.segments[keep].from * stepMs;
    if (next == 0) {  // quiet all through the window's first kWindowMs
      whole.segments.push_back({offset, kWindowMs / stepMs, false, true});
      start += kWindowMs / stepMs * stepMs;
    } else {
      start += next;
    }
  }
  return whole;
}

Reading readAt(std::span<const std::complex<float>> sums, double dotMs, double stepDots, const ToneLevels& levels,
               const KeyingPriors& priors, bool lettered = false) {
  const auto stepMs = static_cast<std::size_t>(std::max(1.0, std::round(dotMs * stepDots)));
  return {pathAt(sums, dotMs, stepMs, levels, priors, lettered), dotMs, stepMs};
}

// The stretch of `sums` the speed is chosen on: the loudest kSpeedExcerptMs
// (by the tone's energy in windows of a second), or all of them.
constexpr std::size_t kSpeedExcerptMs = 60000;
std::size_t speedExcerptStart(std::span<const std::complex<float>> sums) {
  if (sums.size() <= kSpeedExcerptMs) return 0;
  std::vector<double> energy(sums.size() / 1000, 0);
  for (std::size_t t = 0; t < energy.size() * 1000; ++t) energy[t / 1000] += std::norm(std::complex<double>(sums[t]));
  const std::size_t width = kSpeedExcerptMs / 1000;
  double window = 0, best = -1;
  std::size_t from = 0;
  for (std::size_t s = 0; s < energy.size(); ++s) {
    window += energy[s];
    if (s >= width) window -= energy[s - width];
    if (s + 1 >= width && window > best) best = window, from = s + 1 - width;
  }
  return from * 1000;
}

// The speed of the likeliest reading. Speeds compare only on one grid (a
// finer grid places the edges better and would score higher for that
// alone): every speed is tried on a coarse one (of kSearchStepMs), then
// the best and its neighbours, a quarter of a factor apart, on one grid of
// an eighth of the best's dot (2 to 10 ms: at 20 wpm 8 ms, a third of the
// work of the 5 ms of the fastest speed's grid).
constexpr double kRefiningStepDots = 0.125;
double likeliestSpeed(std::span<const std::complex<float>> sums, const ToneLevels& levels, const SoftKeyingSettings& s) {
  const std::size_t start = speedExcerptStart(sums);
  const std::span<const std::complex<float>> excerpt = sums.subspan(start, std::min(sums.size() - start, kSpeedExcerptMs));
  ToneLevels there;
  const auto blocks = [&](const std::vector<float>& v) {
    return std::vector<float>(v.begin() + static_cast<std::ptrdiff_t>(start / kLevelBlockMs), v.end());
  };
  there.noise = blocks(levels.noise);
  there.amplitude = blocks(levels.amplitude);
  constexpr std::size_t kSearchStepMs = 10;
  double bestDot = 0, bestScore = -1e300;
  for (double dot = s.shortestDotMs; dot <= s.longestDotMs; dot *= s.speedFactor) {
    const double score = pathAt(excerpt, dot, kSearchStepMs, there, s.priors).score;
    if (score > bestScore) bestScore = score, bestDot = dot;
  }
  const double around = std::pow(s.speedFactor, 0.25), centre = bestDot;
  const auto stepMs = static_cast<std::size_t>(std::clamp(std::round(centre * kRefiningStepDots), 2.0, 10.0));
  bestScore = -1e300;
  for (int k = -3; k <= 3; ++k) {
    const double dot = centre * std::pow(around, k);
    const double score = pathAt(excerpt, dot, stepMs, there, s.priors).score;
    if (score > bestScore) bestScore = score, bestDot = dot;
  }
  return bestDot;
}

// The tone's amplitude by block, from the marks of the keying read,
// smoothed over the spread; and what a dot's energy stands above the noise.
// (The noise stays as the differences measured it: the keying read calls
// quiet what is quieter, and the quiet it reads holds less noise than there
// is, by a third at -9 dB.)
struct Amplitudes {
  std::vector<float> byBlock;
  double dotSnr = 0;  // a dot's energy over the noise's density: A²·dot/σ², the medians
};

Amplitudes amplitudesFrom(std::span<const std::complex<float>> sums, const Reading& reading, const ToneLevels& levels,
                          double spreadMs) {
  const std::size_t step = reading.stepMs;
  // Each piece's A² is (|S|² − n·σ²)/n², unbiased; gathered by block,
  // weighted by n.
  const std::size_t blocks = levels.noise.size();
  std::vector<double> squared(blocks, 0), weight(blocks, 0), each, snrs;
  for (const KeyingSegment& segment : reading.path.segments) {
    if (!segment.mark) continue;
    const std::size_t from = segment.from * step, to = (segment.from + segment.steps) * step;
    const std::size_t pieces = KeyingEvidence::piecesIn(static_cast<double>(to - from));
    for (std::size_t p = 0; p < pieces; ++p) {
      const std::size_t a = from + (to - from) * p / pieces, b = from + (to - from) * (p + 1) / pieces;
      const double ms = static_cast<double>(b - a), noise = levels.noiseAt((a + b) / 2);
      const double a2 = (std::norm(sumOf(sums, a, b)) - ms * noise) / (ms * ms);
      each.push_back(a2);
      snrs.push_back(a2 * reading.dotMs / noise);
      const std::size_t block = std::min(blocks - 1, (a + b) / 2 / kLevelBlockMs);
      squared[block] += a2 * ms;
      weight[block] += ms;
    }
  }
  Amplitudes amplitudes;
  const double median = std::max(percentileOf(each, 0.5), 0.0);
  amplitudes.dotSnr = percentileOf(snrs, 0.5);
  // The Gaussian smoothing as three passes of a moving average (of width
  // twice the spread each), the weights alike; where no mark is near, the
  // median holds (as if a third of a dot of it were near).
  const auto width = std::max<std::size_t>(1, static_cast<std::size_t>(2 * spreadMs / kLevelBlockMs));
  const auto smooth = [&](std::vector<double>& values) {
    for (int pass = 0; pass < 3; ++pass) {
      std::vector<double> prefix(values.size() + 1, 0);
      for (std::size_t i = 0; i < values.size(); ++i) prefix[i + 1] = prefix[i] + values[i];
      for (std::size_t i = 0; i < values.size(); ++i) {
        const std::size_t a = i >= width / 2 ? i - width / 2 : 0, b = std::min(values.size(), i + width / 2 + 1);
        values[i] = (prefix[b] - prefix[a]) / static_cast<double>(width);
      }
    }
  };
  smooth(squared);
  smooth(weight);
  const double prior = 0.3 * reading.dotMs / static_cast<double>(width * kLevelBlockMs);
  amplitudes.byBlock.resize(blocks);
  for (std::size_t b = 0; b < blocks; ++b)
    amplitudes.byBlock[b] = static_cast<float>(
        std::sqrt(std::max((squared[b] + prior * median) / (weight[b] + prior), 0.05 * median)));
  return amplitudes;
}

// The tone's sums turned to follow what is left of its drift. The mixer
// follows the tone a second at a time; a tone that drifts within the
// second (12 Hz a second across a line) turns the phase of its sums by a
// third of a cycle in a 50 ms piece, and the matched filter loses what it
// gathers. Within each mark read, the turn from one 5 ms sum to the next is
// the frequency left (each turn weighted by the sums' sizes); gathered over
// kDriftSpreadMs around each moment it gives the frequency there, and the
// sums are turned back by its running phase. Where no mark is near, the
// phase holds. In deep noise the turns of 5 ms sums are noise's own: on
// bench/limit.py dev at -9 dB following them took --signal's errors from
// 5.8% to 9.3%, so the drift is followed only where a dot stands
// kDriftLeastDotSnr above the noise (15 dB, a station at -4 dB in 2.4 kHz
// at 20 wpm); the drifting lines of bench/impairments.py are at 10 dB.
constexpr std::size_t kDriftSumMs = 5, kDriftSpreadMs = 500;
constexpr double kDriftLeastDotSnr = 30;
// The drift left (Hz) over which the speed is chosen again (softKeyingOf):
// bench/impairments.py dev's steady lines read live at 10 dB and
// bench/limit.py dev's extra letter spacing at -3 dB show up to 1.4 Hz,
// the drifting line that lost its speed 5 to 8.6 Hz.
constexpr double kDriftToChooseAgainHz = 3;
// Returns the drift it found left (Hz; the root mean square over the
// milliseconds, each weighed by the sums' sizes there).
double followDrift(std::vector<std::complex<float>>& sums, const Reading& reading) {
  const std::size_t blocks = sums.size() / kDriftSumMs;
  std::vector<std::complex<double>> turn(blocks, 0.0);
  const auto fiveAt = [&](std::size_t block) { return sumOf(sums, block * kDriftSumMs, (block + 1) * kDriftSumMs); };
  for (const KeyingSegment& segment : reading.path.segments) {
    if (!segment.mark) continue;
    const std::size_t from = (segment.from * reading.stepMs + kDriftSumMs - 1) / kDriftSumMs;
    const std::size_t to = std::min(blocks, (segment.from + segment.steps) * reading.stepMs / kDriftSumMs);
    for (std::size_t b = from; b + 1 < to; ++b) turn[b] += fiveAt(b + 1) * std::conj(fiveAt(b));
  }
  // Gathered over the spread: a moving sum, twice.
  const std::size_t half = kDriftSpreadMs / kDriftSumMs / 2;
  for (int pass = 0; pass < 2; ++pass) {
    std::vector<std::complex<double>> prefix(blocks + 1, 0.0);
    for (std::size_t b = 0; b < blocks; ++b) prefix[b + 1] = prefix[b] + turn[b];
    for (std::size_t b = 0; b < blocks; ++b) turn[b] = prefix[std::min(blocks, b + half + 1)] - prefix[b >= half ? b - half : 0];
  }
  double phase = 0, squares = 0, weights = 0;
  for (std::size_t t = 0; t < sums.size(); ++t) {
    const std::size_t b = std::min(t / kDriftSumMs, blocks > 0 ? blocks - 1 : 0);
    if (blocks > 0 && std::abs(turn[b]) > 0) {
      const double turned = std::arg(turn[b]);
      phase += turned / static_cast<double>(kDriftSumMs);
      squares += std::abs(turn[b]) * turned * turned;
      weights += std::abs(turn[b]);
    }
    sums[t] *= std::polar(1.0f, static_cast<float>(-phase));
  }
  const double radiansPerHz = 2 * std::numbers::pi * kDriftSumMs / 1000.0;
  return weights > 0 ? std::sqrt(squares / weights) / radiansPerHz : 0.0;
}

// The keying of a reading, and what the code reading took each of its
// lengths for (nothing where it was read without the code; a quiet of
// several segments, where two windows meet, unread).
struct ReadKeying {
  Keying keying;
  std::vector<SegmentKind> kinds;
};
ReadKeying keyingOfPath(const Reading& reading) {
  ReadKeying read;
  Keying& keying = read.keying;
  bool started = false, lettered = false;
  double space = 0;
  std::size_t spaceSegments = 0;
  SegmentKind spaceKind = SegmentKind::unread;
  for (const KeyingSegment& segment : reading.path.segments) {
    const double ms = static_cast<double>(segment.steps * reading.stepMs);
    if (!segment.mark) {
      space += ms;
      spaceKind = segment.kind;
      ++spaceSegments;
      continue;
    }
    if (!started) {
      keying.start = segment.from * reading.stepMs;
      started = true;
    } else {
      keying.lengths.push_back(space);
      read.kinds.push_back(spaceSegments == 1 ? spaceKind : SegmentKind::unread);
    }
    keying.lengths.push_back(ms);
    read.kinds.push_back(segment.kind);
    lettered = lettered || segment.kind != SegmentKind::unread;
    space = 0;
    spaceSegments = 0;
  }
  if (!lettered) read.kinds.clear();
  return read;
}

// How sure the sound is of each mark of `reading` (SoftKeying::markOdds).
std::vector<float> markOddsOf(std::span<const std::complex<float>> sums, const Reading& reading,
                              const ToneLevels& levels) {
  std::vector<float> odds;
  const std::size_t step = reading.stepMs;
  for (const KeyingSegment& segment : reading.path.segments) {
    if (!segment.mark) continue;
    const KeyingEvidence evidence = evidenceOver(sums, segment.from * step, segment.steps * step, step, levels);
    odds.push_back(static_cast<float>(evidence.markRatio(0, segment.steps)));
  }
  return odds;
}

// `reading`'s path on a grid of one millisecond.
Reading inMilliseconds(const Reading& reading) {
  Reading ms{{{}, reading.path.score}, reading.dotMs, 1};
  for (KeyingSegment segment : reading.path.segments) {
    segment.from *= reading.stepMs;
    segment.steps *= reading.stepMs;
    ms.path.segments.push_back(segment);
  }
  return ms;
}

// `reading` read again on the grid of each transmission's sender, where
// its marks start on one (a machine's keying; gridOf), in milliseconds;
// nothing where no transmission's do.
// A transmission is the keying between two quiets of kTransmissionPauseMs
// or more (a keyer's grid holds through its word gaps, which unixcw's cw
// with weighting 40 or extra letter spacing keys longer than any space);
// its grid is read over the transmission and up to kGridMarginUnits beside it.
constexpr double kGridMarginUnits = 10;
constexpr std::size_t kTransmissionPauseMs = 1500;
std::optional<Reading> readOnGrids(std::span<const std::complex<float>> sums, const Reading& reading,
                                   const ToneLevels& levels, const KeyingPriors& laws) {
  Reading ms = inMilliseconds(reading);
  std::vector<KeyingSegment>& segments = ms.path.segments;
  const double unit = senderUnitMs(reading.dotMs, laws);
  const ToneAt tone{levels.noise, levels.amplitude, kLevelBlockMs};
  std::vector<KeyingSegment> read;
  const auto endOf = [](const KeyingSegment& s) { return s.from + s.steps; };
  bool anyGrid = false;
  for (std::size_t i = 0; i < segments.size();) {
    if (!segments[i].mark) {
      read.push_back(segments[i++]);
      continue;
    }
    std::size_t j = i, lastMark = i;
    std::vector<double> starts;
    for (; j < segments.size() && !(segments[j].idle && segments[j].steps >= kTransmissionPauseMs); ++j)
      if (segments[j].mark) starts.push_back(static_cast<double>(segments[j].from)), lastMark = j;
    const std::optional<KeyingGrid> grid = gridOf(starts, unit);
    anyGrid = anyGrid || grid.has_value();
    if (!grid) {
      read.insert(read.end(), segments.begin() + static_cast<std::ptrdiff_t>(i), segments.begin() + static_cast<std::ptrdiff_t>(j));
      i = j;
      continue;
    }
    // The stretch read on its grid: from the quiet before it (what is
    // already read stays), to the quiet after it, or the recording's end.
    const auto margin = static_cast<std::size_t>(kGridMarginUnits * unit);
    std::size_t from = segments[i].from >= margin ? segments[i].from - margin : 0;
    if (!read.empty()) from = std::max(from, read.back().mark ? endOf(read.back()) : read.back().from);
    const std::size_t stretchEnd = endOf(segments[j - 1]);
    const std::size_t to = j < segments.size()
                               ? std::clamp(endOf(segments[lastMark]) + margin, stretchEnd, endOf(segments[j]))
                               : stretchEnd;
    if (!read.empty() && !read.back().mark) {
      read.back().steps = from - read.back().from;
      if (read.back().steps == 0) read.pop_back();
    }
    KeyingPath onGrid = griddedKeying(sums, from, to, *grid, tone, laws, reading.dotMs);
    for (KeyingSegment& s : onGrid.segments) s.from += from, read.push_back(s);
    if (j < segments.size()) {
      const std::size_t end = endOf(segments[j]);
      segments[j].from = to;
      segments[j].steps = end - to;
      if (segments[j].steps == 0) ++j;
    }
    i = j;
  }
  if (!anyGrid) return std::nullopt;
  ms.path.segments = std::move(read);
  return ms;
}

// A machine keys each kind of element and gap one length, whole units or
// not: unixcw's cw with weighting 40 keys dots of 48 ms at 20 wpm, spaces
// inside letters of 75 and gaps between letters of 180, so its marks start
// on no one grid. Where no grid was read and `loose` (read with the code)
// keeps a machine's timing (timingStray under kMostFixedStray), it is read
// again by laws drawn tight, kFixedLawSpread, about the lengths it learnt
// (the gaps between words keep their learnt law: a keyboard's sender pauses
// as it types, and a tight law closed the quiet at a recording's end with
// an invented dot, tests/fixed_lengths_test.cpp's `k` read as `c`);
// that reading is kept where its best path scores kLeastFixedGain a mark
// more (both paths scored on one grid of steps). The laws returned are those
// learnt. Nothing where the sender's laws were not all learnt from the sending.
//
// Both bars were set on bench/limit.py dev (cw weighting 40 and 45 at -6 to
// -11 dB; the lines read on no grid) and on bench/listening.py's standard
// spacing (key_text at 3, 0 and -3 dB in 500 Hz, 10% and 5% jitter, 40
// lines each, other draws than table 9's). The machines strayed 0.03 to 0.38
// units (weighting 40 at -11 dB), the hands with 10% jitter 0.20 to 1.3,
// with 5% 0.11 to 0.34. The tight reading scored 0.95 to 1.9 nats a mark
// higher for the machines, -3.7 to 1.2 for the hands (the lower the level,
// the higher: the noise widens the loose laws). With the score alone,
// lines read exactly by the hands at 0 dB in 500 Hz fell from 26 of 40 to
// 18; with both bars (and the word gaps' law learnt) every hand's figures
// are as before: 26, 2, 40 and 38 of 40 lines right.
constexpr double kLeastFixedGain = 0.9;
// The tight laws' spread (of the log length: a dot of 48 ms 1.4 ms each
// way). bench/limit.py dev, cw weighting 40 at -9 / -10 / -11 dB, 15 lines
// each, read on the score alone (the word gaps' law drawn tight too): the
// loose laws read 9.0% / 13.1% / 27.4%; a spread of 0.05 5.8% at -9 dB;
// 0.03 5.0% / 8.4% / 21.0%. With both bars and the word gaps' law learnt,
// 5.4% / 9.5% / 22.7%.
constexpr double kFixedLawSpread = 0.03;
struct FixedReading {
  Reading reading;
  KeyingPriors laws;
};
std::optional<FixedReading> readOnFixedLengths(std::span<const std::complex<float>> sums, const Reading& loose,
                                               const ToneLevels& levels, const KeyingPriors& priors) {
  const SenderLaws learnt = learnSenderLaws(loose.path, loose.stepMs, loose.dotMs, priors);
  if (!learnt.eachKindSeen) return std::nullopt;
  if (timingStray(loose.path, loose.stepMs, senderUnitMs(learnt.dotMs, learnt.priors)) >= kMostFixedStray)
    return std::nullopt;
  KeyingPriors tight = learnt.priors;
  tight.dotSpread = tight.dashSpread = kFixedLawSpread;
  tight.innerSpread = tight.letterSpread = kFixedLawSpread;
  Reading fixed{pathAt(sums, learnt.dotMs, loose.stepMs, levels, tight, true), learnt.dotMs, loose.stepMs};
  const auto marks = static_cast<double>(
      std::count_if(loose.path.segments.begin(), loose.path.segments.end(), [](const KeyingSegment& s) { return s.mark; }));
  if (fixed.path.score < loose.path.score + kLeastFixedGain * marks) return std::nullopt;
  return FixedReading{inMilliseconds(fixed), learnt.priors};
}

// The noise measured from `sums` and the tone's first levels; nothing where
// no stretch stands out of the noise.
struct FirstLevels {
  std::vector<float> measured;
  ToneLevels levels;
};
std::optional<FirstLevels> firstLevelsOf(std::span<const std::complex<float>> sums, double differenceShare) {
  if (sums.size() < 100) return std::nullopt;
  FirstLevels first;
  first.measured = noiseByBlock(sums, differenceShare);
  first.levels.amplitude = firstAmplitude(sums, first.measured, 40);
  if (first.levels.amplitude.empty() || first.levels.amplitude[0] <= 0) return std::nullopt;
  first.levels.noise = noiseWithFloor(first.measured, first.levels.amplitude);
  return first;
}

// `rounds` rounds of reading the amplitude, the drift (in the first) and,
// with `learn`, the sender's laws from `reading`, then the keying again (on
// the fine grid in the last round); the result of the last reading.
SoftKeying refine(std::vector<std::complex<float>>& sums, FirstLevels& first, Reading reading, KeyingPriors laws,
                  bool learn, int rounds, const SoftKeyingSettings& s) {
  ToneLevels& levels = first.levels;
  bool eachKindSeen = false;
  for (int round = 0; round < rounds; ++round) {
    const Amplitudes amplitudes = amplitudesFrom(sums, reading, levels, s.amplitudeSpreadMs);
    levels.amplitude = amplitudes.byBlock;
    if (round == 0 && amplitudes.dotSnr >= kDriftLeastDotSnr) followDrift(sums, reading);
    levels.noise = noiseWithFloor(first.measured, levels.amplitude);
    double dotMs = reading.dotMs;
    if (learn) {
      const SenderLaws learnt = learnSenderLaws(reading.path, reading.stepMs, reading.dotMs, s.priors);
      laws = learnt.priors;
      dotMs = learnt.dotMs;
      eachKindSeen = learnt.eachKindSeen;
    }
    const bool last = round + 1 == rounds;
    const bool lettered = last && s.readWithCode && readsWithCode(laws);
    reading = readAt(sums, dotMs, last ? s.fineStepDots : s.coarseStepDots, levels, laws, lettered);
    if (lettered && s.readOnGrid) {
      std::optional<Reading> gridded = readOnGrids(sums, reading, levels, laws);
      std::optional<FixedReading> fixed;
      // Reading by fixed lengths learns the sender's; a known sender's laws stay as given.
      if (!gridded && learn && s.readOnFixedLengths) fixed = readOnFixedLengths(sums, reading, levels, s.priors);
      if (fixed) laws = fixed->laws;
      reading = gridded ? std::move(*gridded) : fixed ? std::move(fixed->reading) : inMilliseconds(reading);
    }
  }
  SoftKeying result;
  const Amplitudes last = amplitudesFrom(sums, reading, levels, s.amplitudeSpreadMs);
  result.dotMs = reading.dotMs;
  result.dotSnr = last.dotSnr;
  result.laws = laws;
  result.eachKindSeen = eachKindSeen;
  // Noise read as keying may teach ever shorter dots, round by round (a
  // dot of 1.5 ms from 12 s of hiss read live): a speed far outside those
  // tried is no sender's. Not near them: a sender's dots learnt are the
  // key-down part of its keying, shorter than its dot where the keyer
  // shapes its edges (ebook2cw at 50 wpm: 16 ms of its 24, bench/hearing.py's
  // 50 wpm row; kSpeedMargin allows twice the range tried).
  const bool sendersSpeed = result.dotMs >= s.shortestDotMs / kSpeedMargin && result.dotMs <= s.longestDotMs * kSpeedMargin;
  if (result.dotSnr >= s.leastDotSnr && sendersSpeed) {
    ReadKeying read = keyingOfPath(reading);
    result.keying = std::move(read.keying);
    result.kinds = std::move(read.kinds);
    result.markOdds = markOddsOf(sums, reading, levels);
  }
  return result;
}

}  // namespace

SoftKeying softKeyingOf(std::vector<std::complex<float>> sums, const SoftKeyingSettings& s) {
  std::optional<FirstLevels> first = firstLevelsOf(sums, s.noiseDifferenceShare);
  if (!first) return {};
  Reading reading = readAt(sums, likeliestSpeed(sums, first->levels, s), s.coarseStepDots, first->levels, s.priors);
  // A tone far off the one followed turns its sums' phase within a dot,
  // and the matched filter gathers the most from pieces shorter than the
  // sender's elements: the likeliest speed is theirs. The live copy judges
  // the tone from the seconds before, trailing one that drifts 100 Hz in a
  // line by up to 15 Hz (bench/impairments.py dev): relearnt from 7.7 s of
  // it, dots of 56 ms read as 21.5 and "/qrp 5nn 041" came as "/QWMM 0MTT
  // MMTMOMMT". Where the drift left is over kDriftToChooseAgainHz, the
  // speed is chosen again once it is followed (choosing it again
  // everywhere doubled the cost of a clean stream, bench/live.py's long
  // stream: 2.77% of a core against 1.28%).
  if (amplitudesFrom(sums, reading, first->levels, s.amplitudeSpreadMs).dotSnr >= kDriftLeastDotSnr) {
    std::vector<std::complex<float>> followed = sums;
    if (followDrift(followed, reading) > kDriftToChooseAgainHz) {
      sums = std::move(followed);
      reading = readAt(sums, likeliestSpeed(sums, first->levels, s), s.coarseStepDots, first->levels, s.priors);
    }
  }
  return refine(sums, *first, reading, s.priors, true, s.rounds, s);
}

SoftKeying softKeyingAt(std::vector<std::complex<float>> sums, double dotMs, const KeyingPriors& laws,
                        const SoftKeyingSettings& s) {
  std::optional<FirstLevels> first = firstLevelsOf(sums, s.noiseDifferenceShare);
  if (!first) {
    SoftKeying none;
    none.dotMs = dotMs;
    none.laws = laws;
    return none;
  }
  const Reading reading = readAt(sums, dotMs, s.coarseStepDots, first->levels, laws);
  return refine(sums, *first, reading, laws, false, 1, s);
}

namespace {

double logNormal(double logLength, double centre, double spread) {
  const double z = (logLength - std::log(centre)) / spread;
  return -0.5 * z * z - std::log(spread);
}

// Each kind of gap keeps this much probability, however its length reads
// (as the threshold's reading keeps it, timing.cpp): spacing may be poor.
constexpr double kLeastGapProbability = 0.02;

// The costs of a gap whose kinds have log likelihoods `kind`, each kind
// keeping kLeastGapProbability.
GapEvidence::Costs gapCostsOf(std::array<double, 3> kind) {
  const double most = *std::max_element(kind.begin(), kind.end());
  double total = 0;
  for (double& k : kind) total += (k = std::exp(k - most));
  GapEvidence::Costs costs{};
  for (std::size_t k = 0; k < 3; ++k)
    costs[k] = static_cast<float>(-std::log((1 - 3 * kLeastGapProbability) * kind[k] / total + kLeastGapProbability));
  return costs;
}

// What `soft` says in Morse by the sender's laws: each mark a dot or a
// dash and each space a gap inside a letter, between letters or between
// words, with the odds the laws give its length (each kind keeping some
// probability).
Heard heardOf(const SoftKeying& soft) {
  Heard heard;
  const Keying& keying = soft.keying;
  const KeyingPriors& p = soft.laws;
  for (std::size_t i = 0; i < keying.marks(); ++i) {
    const double x = std::log(std::max(keying.mark(i), 1.0) / soft.dotMs);
    const double odds = std::log(1 - p.dotShare) + logNormal(x, p.dashDots, p.dashSpread) -
                        (std::log(p.dotShare) + logNormal(x, 1, p.dotSpread));
    heard.dashProbability.push_back(static_cast<float>(1 / (1 + std::exp(-std::clamp(odds, -50.0, 50.0)))));
    heard.morse.push_back(odds > 0 ? '-' : '.');
    if (i + 1 == keying.marks()) break;
    const double space = std::log(std::max(keying.spaceAfter(i), 1.0) / soft.dotMs);
    std::array<double, 3> kind{std::log(p.innerShare) + logNormal(space, p.innerDots, p.innerSpread),
                               std::log(p.letterShare) + logNormal(space, p.letterDots, p.letterSpread),
                               std::log(p.wordShare) + logNormal(space, p.wordDots, p.wordSpread)};
    // Beyond the longest word gap the model keys, a pause: a word gap.
    if (space > std::log(p.wordDots)) kind = {-1e9, -1e9, 0};
    heard.gapCosts.push_back(gapCostsOf(kind));
  }
  heard.letterGapSeconds = p.letterDots * soft.dotMs / 1000;
  heard.wordGapSeconds = p.wordDots * soft.dotMs / 1000;
  return heard;
}

}  // namespace

bool spacedApart(const KeyingPriors& laws) { return laws.letterDots >= kApartLetterGaps * laws.innerDots; }

bool readsWithCode(const KeyingPriors& laws) {
  return spacedApart(laws) && laws.letterShare + laws.wordShare >= kLeastBetweenShare;
}

bool readByLaws(const SoftKeying& soft, double lightWeighting) {
  return soft.laws.innerDots >= lightWeighting && (spacedApart(soft.laws) || !soft.eachKindSeen);
}

Heard readSoftKeying(const SoftKeying& soft) { return readSoftKeying(soft, readByLaws(soft)); }

GapEvidence::Costs pauseCosts() { return gapCostsOf({-1e9, -1e9, 0}); }

namespace {

// `heard` made to say what the code reading took each mark and space for,
// where it read them: where the two differ, the doubt of the one reading
// is kept on the other's side (the dash's probability mirrored, the costs
// of the two kinds of gap swapped), so the search may still turn it back.
// Of a space the code tells only whether a character ends there; whether
// a word does too stays the spacing's to tell (readKeying learns the
// sender's own gaps: with cw -g 3, letter gaps of six dots, the laws the
// code reading used took every one for a word gap).
void agreeWithCode(Heard& heard, const std::vector<SegmentKind>& kinds) {
  if (kinds.size() + 1 != 2 * heard.morse.size() || heard.gapCosts.size() + 1 != heard.morse.size()) return;
  for (std::size_t i = 0; i < heard.morse.size(); ++i) {
    const SegmentKind mark = kinds[2 * i];
    const char element = mark == SegmentKind::dash ? '-' : '.';
    if ((mark == SegmentKind::dot || mark == SegmentKind::dash) && heard.morse[i] != element) {
      heard.morse[i] = element;
      heard.dashProbability[i] = 1 - heard.dashProbability[i];
    }
    if (i + 1 == heard.morse.size()) break;
    const SegmentKind space = kinds[2 * i + 1];
    if (space != SegmentKind::inner && space != SegmentKind::letter && space != SegmentKind::word) continue;
    GapEvidence::Costs& costs = heard.gapCosts[i];
    constexpr std::size_t inner = static_cast<std::size_t>(Gap::none), letter = static_cast<std::size_t>(Gap::letter),
                          word = static_cast<std::size_t>(Gap::word);
    const std::size_t between = costs[letter] <= costs[word] ? letter : word;
    const bool heardInner = costs[inner] < costs[between];
    if (heardInner != (space == SegmentKind::inner)) std::swap(costs[inner], costs[between]);
  }
}

}  // namespace

Heard readSoftKeying(const SoftKeying& soft, bool byLaws) {
  Heard heard = byLaws ? heardOf(soft) : readKeying(soft.keying);
  agreeWithCode(heard, soft.kinds);
  if (soft.markOdds.size() == heard.morse.size()) heard.markOdds = soft.markOdds;
  heard.dotSeconds = senderUnitMs(soft.dotMs, soft.laws) / 1000;
  return heard;
}
