#include "soft_keying.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace {

double percentileOf(std::vector<double> values, double fraction) {
  if (values.empty()) return 0;
  const auto at = static_cast<std::ptrdiff_t>(fraction * static_cast<double>(values.size() - 1));
  std::nth_element(values.begin(), values.begin() + at, values.end());
  return values[static_cast<std::size_t>(at)];
}

// σ² of one millisecond's sum from the differences of neighbouring sums:
// with the key steady (up or down) a difference is noise alone, of
// variance 2σ², whose squared size is exponential; its median is 2σ²·ln 2.
// Only the few milliseconds where the key moves stand out, and the median
// ignores them.
double noiseOfDifferences(std::span<const std::complex<float>> sums) {
  std::vector<double> squares;
  squares.reserve(sums.size());
  for (std::size_t t = 1; t < sums.size(); ++t) squares.push_back(std::norm(std::complex<double>(sums[t] - sums[t - 1])));
  return percentileOf(std::move(squares), 0.5) / (2 * std::numbers::ln2);
}

// A first amplitude: the loudest tenth of windows of `windowMs` hold the
// key down; their squared sum is (n·A)² + n·σ².
double firstAmplitude(std::span<const std::complex<float>> sums, double noise, std::size_t windowMs) {
  std::vector<double> energies;
  for (std::size_t from = 0; from + windowMs <= sums.size(); from += windowMs) {
    std::complex<double> sum = 0.0;
    for (std::size_t t = from; t < from + windowMs; ++t) sum += std::complex<double>(sums[t]);
    energies.push_back(std::norm(sum));
  }
  const double n = static_cast<double>(windowMs);
  return std::sqrt(std::max(percentileOf(std::move(energies), 0.9) - n * noise, noise * 1e-3) ) / n;
}

struct Reading {
  KeyingPath path;
  double dotMs;
  std::size_t stepMs;
};

KeyingPath pathAt(std::span<const std::complex<float>> sums, double dotMs, std::size_t stepMs, double noise,
                  const std::vector<double>& amplitudeByMs, const KeyingPriors& priors) {
  std::vector<double> amplitude;
  if (amplitudeByMs.size() == 1) {
    amplitude = amplitudeByMs;
  } else {
    for (std::size_t ms = stepMs / 2; ms < amplitudeByMs.size(); ms += stepMs) amplitude.push_back(amplitudeByMs[ms]);
  }
  const KeyingEvidence evidence(sums, stepMs, noise, amplitude);
  return likeliestKeying(KeyingModel(dotMs, stepMs, priors), evidence);
}

Reading readAt(std::span<const std::complex<float>> sums, double dotMs, double stepDots, double noise,
               const std::vector<double>& amplitudeByMs, const KeyingPriors& priors) {
  const auto stepMs = static_cast<std::size_t>(std::max(1.0, std::round(dotMs * stepDots)));
  return {pathAt(sums, dotMs, stepMs, noise, amplitudeByMs, priors), dotMs, stepMs};
}

// The stretch of `sums` the speed is chosen on: the loudest kSpeedExcerptMs
// (by the tone's energy in windows of a second), or all of them.
constexpr std::size_t kSpeedExcerptMs = 60000;
std::span<const std::complex<float>> speedExcerpt(std::span<const std::complex<float>> sums) {
  if (sums.size() <= kSpeedExcerptMs) return sums;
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
  return sums.subspan(from * 1000, kSpeedExcerptMs);
}

// The speed of the likeliest reading: every speed on one grid (of the
// fastest's coarse step), so that their scores compare (a finer grid
// places the edges better and would score higher for that alone); first
// over the whole range, then a tenth of a factor each way around the best.
double likeliestSpeed(std::span<const std::complex<float>> sums, double noise, const std::vector<double>& amplitude,
                      const SoftKeyingSettings& s) {
  const std::span<const std::complex<float>> excerpt = speedExcerpt(sums);
  const auto stepMs = static_cast<std::size_t>(std::max(1.0, std::round(s.shortestDotMs * s.coarseStepDots)));
  double bestDot = 0, bestScore = -1e300;
  const auto tryDot = [&](double dot) {
    const double score = pathAt(excerpt, dot, stepMs, noise, amplitude, s.priors).score;
    if (score > bestScore) bestScore = score, bestDot = dot;
  };
  for (double dot = s.shortestDotMs; dot <= s.longestDotMs; dot *= s.speedFactor) tryDot(dot);
  const double around = std::pow(s.speedFactor, 0.1), centre = bestDot;
  for (int k = -4; k <= 4; ++k)
    if (k != 0) tryDot(centre * std::pow(around, k));
  return bestDot;
}

// The tone's amplitude by millisecond, from the marks of the keying read,
// smoothed over the spread. (The noise stays as the differences measured
// it: the keying read calls quiet what is quieter, and the quiet it reads
// holds less noise than there is, by a third at -9 dB.)
struct Levels {
  double noise;
  std::vector<double> amplitude;  // by ms
  double dotSnr;
  double medianAmplitude;
};

Levels levelsFrom(std::span<const std::complex<float>> sums, const Reading& reading, double noise,
                  double spreadMs) {
  const std::size_t step = reading.stepMs;
  const auto dotMs = static_cast<std::size_t>(std::max(1.0, std::round(reading.dotMs)));
  const auto sumOver = [&](std::size_t from, std::size_t to) {
    std::complex<double> sum = 0.0;
    for (std::size_t t = from; t < to && t < sums.size(); ++t) sum += std::complex<double>(sums[t]);
    return sum;
  };
  struct Piece {
    double centre, squared, ms;
  };
  std::vector<Piece> marks;
  for (const KeyingSegment& segment : reading.path.segments) {
    if (!segment.mark) continue;
    const std::size_t from = segment.from * step, to = (segment.from + segment.steps) * step;
    const std::size_t pieces = std::max<std::size_t>(
        1, static_cast<std::size_t>(std::lround(static_cast<double>(to - from) / KeyingEvidence::kPieceMs)));
    for (std::size_t p = 0; p < pieces; ++p) {
      const std::size_t a = from + (to - from) * p / pieces, b = from + (to - from) * (p + 1) / pieces;
      marks.push_back({0.5 * static_cast<double>(a + b), std::norm(sumOver(a, b)), static_cast<double>(b - a)});
    }
  }
  Levels levels;
  levels.noise = noise;
  // Each piece's A² is (|S|² − n·σ²)/n², unbiased; smoothed, weighted by n.
  std::vector<double> squaredAmplitude(sums.size(), 0), weight(sums.size(), 0);
  std::vector<double> each;
  for (const Piece& piece : marks) {
    const double a2 = (piece.squared - piece.ms * levels.noise) / (piece.ms * piece.ms);
    each.push_back(a2);
    const auto at = std::min(sums.size() - 1, static_cast<std::size_t>(piece.centre));
    squaredAmplitude[at] += a2 * piece.ms;
    weight[at] += piece.ms;
  }
  const double median = std::max(percentileOf(each, 0.5), 0.0);
  levels.medianAmplitude = std::sqrt(median);
  levels.dotSnr = median * reading.dotMs / levels.noise;
  // The Gaussian smoothing as three passes of a moving average (of width
  // spread·√(12/3) each), the weights alike; where no mark is near, the
  // median holds.
  const auto width = static_cast<std::size_t>(std::max(1.0, spreadMs * 2));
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
  smooth(squaredAmplitude);
  smooth(weight);
  const double prior = 0.3 * static_cast<double>(dotMs) / static_cast<double>(width);  // a third of a dot's weight
  levels.amplitude.resize(sums.size());
  for (std::size_t t = 0; t < sums.size(); ++t)
    levels.amplitude[t] =
        std::sqrt(std::max((squaredAmplitude[t] + prior * median) / (weight[t] + prior), 0.05 * median));
  return levels;
}

Keying keyingOfPath(const Reading& reading) {
  Keying keying;
  bool started = false;
  double space = 0;
  for (const KeyingSegment& segment : reading.path.segments) {
    const double ms = static_cast<double>(segment.steps * reading.stepMs);
    if (!segment.mark) {
      space += ms;
      continue;
    }
    if (!started) {
      keying.start = segment.from * reading.stepMs;
      started = true;
    } else {
      keying.lengths.push_back(space);
    }
    keying.lengths.push_back(ms);
    space = 0;
  }
  return keying;
}

}  // namespace

SoftKeying softKeyingOf(std::span<const std::complex<float>> sums, const SoftKeyingSettings& s) {
  SoftKeying result;
  if (sums.size() < 100) return result;
  double noise = noiseOfDifferences(sums);
  if (noise <= 0) return result;
  std::vector<double> amplitude{firstAmplitude(sums, noise, 40)};
  Reading reading = readAt(sums, likeliestSpeed(sums, noise, amplitude, s), s.coarseStepDots, noise, amplitude,
                           s.priors);
  Levels levels{noise, amplitude, 0, amplitude[0]};
  KeyingPriors priors = s.priors;
  for (int round = 0; round < s.rounds; ++round) {
    levels = levelsFrom(sums, reading, noise, s.amplitudeSpreadMs);
    noise = levels.noise;
    const SenderLaws laws = learnSenderLaws(reading.path, reading.stepMs, reading.dotMs, s.priors);
    priors = laws.priors;
    reading = readAt(sums, laws.dotMs, round + 1 == s.rounds ? s.fineStepDots : s.coarseStepDots, noise,
                     levels.amplitude, priors);
  }
  levels = levelsFrom(sums, reading, noise, s.amplitudeSpreadMs);
  result.dotMs = reading.dotMs;
  result.dotSnr = levels.dotSnr;
  result.noise = levels.noise;
  result.amplitude = levels.medianAmplitude;
  if (result.dotSnr >= s.leastDotSnr) result.keying = keyingOfPath(reading);
  return result;
}
