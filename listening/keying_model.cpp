#include "keying_model.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numbers>

double logBesselI0(double x) {
  if (x < 3.75) {
    const double t = (x / 3.75) * (x / 3.75);
    return std::log(1 + t * (3.5156229 + t * (3.0899424 + t * (1.2067492 + t * (0.2659732 + t * (0.0360768 +
                                                                                                     t * 0.0045813))))));
  }
  const double t = 3.75 / x;
  const double series =
      0.39894228 +
      t * (0.01328592 +
           t * (0.00225319 +
                t * (-0.00157565 +
                     t * (0.00916281 + t * (-0.02057706 + t * (0.02635537 + t * (-0.01647633 + t * 0.00392377)))))));
  return x + std::log(series / std::sqrt(x));
}

KeyingEvidence::KeyingEvidence(std::span<const std::complex<float>> sums, std::size_t stepMs,
                               const std::vector<double>& noise, const std::vector<double>& amplitude, double pieceMs)
    : stepMs_(std::max<std::size_t>(1, stepMs)), pieceMs_(pieceMs) {
  const std::size_t steps = sums.size() / stepMs_;
  weighted_.assign(steps + 1, 0.0);
  energy_.assign(steps + 1, 0.0);
  magnitude_.assign(steps + 1, 0.0);
  const auto at = [](const std::vector<double>& values, std::size_t k, double fallback) {
    return values.empty() ? fallback : values[std::min(k, values.size() - 1)];
  };
  for (std::size_t k = 0; k < steps; ++k) {
    std::complex<double> step = 0.0;
    for (std::size_t ms = k * stepMs_; ms < (k + 1) * stepMs_; ++ms) step += std::complex<double>(sums[ms]);
    const double a = at(amplitude, k, 0), sigma2 = std::max(at(noise, k, 1), 1e-30);
    const std::complex<double> weighted = (a / sigma2) * step;
    weighted_[k + 1] = weighted_[k] + weighted;
    magnitude_[k + 1] = magnitude_[k] + std::abs(weighted);
    energy_[k + 1] = energy_[k] + static_cast<double>(stepMs_) * a * a / sigma2;
  }
}

double KeyingEvidence::coherentRatio(std::size_t from, std::size_t to) const {
  // |z| as the root of its norm: std::abs guards against overflow (hypot),
  // which sums of this size never near, at a fifth of the reading's time.
  return logBesselI0(2 * std::sqrt(std::norm(weighted_[to] - weighted_[from]))) - (energy_[to] - energy_[from]);
}

namespace {
const double kLogPhaseJump = std::log(KeyingEvidence::kPhaseJump);
}  // namespace

double KeyingEvidence::pieceRatio(std::size_t from, std::size_t to) const {
  const double whole = coherentRatio(from, to);
  if (to - from < 2) return whole;
  // Halves that pull against each other and each hold a tone: the phase
  // jumped between them (some keyers restart the tone within a mark), and
  // the piece is weighed as two, at kPhaseJump's odds. (A half's matched
  // sum has the variance of its energy under noise alone.)
  const std::size_t middle = (from + to) / 2;
  const std::complex<double> first = weighted_[middle] - weighted_[from], second = weighted_[to] - weighted_[middle];
  const auto toned = [&](std::complex<double> half, std::size_t begin, std::size_t end) {
    return std::norm(half) > kToneInHalf * (energy_[end] - energy_[begin]);
  };
  if ((first * std::conj(second)).real() >= 0 || !toned(first, from, middle) || !toned(second, middle, to)) return whole;
  return std::max(whole, coherentRatio(from, middle) + coherentRatio(middle, to) + kLogPhaseJump);
}

template <typename Each>
void KeyingEvidence::forEachPiece(std::size_t from, std::size_t to, Each each) const {
  const std::size_t steps = to - from;
  const std::size_t pieces = std::min(steps, piecesIn(static_cast<double>(steps * stepMs_), pieceMs_));
  for (std::size_t p = 0; p < pieces; ++p) each(from + steps * p / pieces, from + steps * (p + 1) / pieces);
}

double KeyingEvidence::markRatio(std::size_t from, std::size_t to) const {
  double ratio = 0;
  forEachPiece(from, to, [&](std::size_t a, std::size_t b) { ratio += pieceRatio(a, b); });
  return ratio;
}

// A piece's tighter bound: I0(x) = Σ (x²/4)^k/(k!)² ≤ Σ (x²/4)^k/k! = e^{x²/4}
// as well as < e^x, so log I0(2|z|) ≤ min(2|z|, |z|²), which is close
// both for a tone (large |z|) and for noise (small), whole or as halves.
double KeyingEvidence::pieceBound(std::size_t from, std::size_t to) const {
  const auto bound = [&](std::size_t a, std::size_t b) {
    const double size = std::norm(weighted_[b] - weighted_[a]);
    return std::min(2 * std::sqrt(size), size) - (energy_[b] - energy_[a]) + kPieceBoundSlack;
  };
  const double whole = bound(from, to);
  if (to - from < 2) return whole;
  const std::size_t middle = (from + to) / 2;
  return std::max(whole, bound(from, middle) + bound(middle, to) + kLogPhaseJump);
}

double KeyingEvidence::markRatioFrom(std::size_t from, std::size_t to, double least) const {
  double bound = 0;
  forEachPiece(from, to, [&](std::size_t a, std::size_t b) { bound += pieceBound(a, b); });
  if (bound < least) return -std::numeric_limits<double>::infinity();
  return markRatio(from, to);
}

namespace {

// The log density (per ms) of a log-normal law centred on `centreMs`.
double logNormalPerMs(double ms, double centreMs, double spread) {
  const double z = (std::log(ms) - std::log(centreMs)) / spread;
  return -0.5 * z * z - std::log(spread * std::sqrt(2 * std::numbers::pi)) - std::log(ms);
}

double logSum(double a, double b) {
  const double most = std::max(a, b);
  return most + std::log(std::exp(a - most) + std::exp(b - most));
}

// Marks beyond this many dots, and spaces beyond this many, are not keyed;
// longer quiet is idle.
constexpr double kLongestMarkDots = 5;
constexpr double kLongestSpaceDots = 12;

}  // namespace

KeyingModel::KeyingModel(double dotMs, std::size_t stepMs, KeyingPriors p, Lengths lengths) {
  const double step = static_cast<double>(std::max<std::size_t>(1, stepMs));
  const auto longestMark = static_cast<std::size_t>(std::ceil(kLongestMarkDots * dotMs / step));
  const auto longestSpace = static_cast<std::size_t>(std::ceil(kLongestSpaceDots * dotMs / step));
  const double none = -std::numeric_limits<double>::infinity();
  // Each length stands for the step's width of lengths: its density at the
  // middle times the step (in ms, so the grid's size cancels across speeds);
  // or, on a machine's units, each law's odds over the lengths it allows.
  const auto law = [&](std::size_t longest, double centreDots, double spread) {
    std::vector<double> scores(longest + 1, none);
    for (std::size_t s = 1; s <= longest; ++s)
      scores[s] = std::log(step) + logNormalPerMs(static_cast<double>(s) * step, centreDots * dotMs, spread);
    if (lengths == Lengths::whole) {
      double total = none;
      for (std::size_t s = 1; s <= longest; ++s) total = logSum(total, scores[s]);
      for (std::size_t s = 1; s <= longest; ++s) scores[s] -= total;
    }
    return scores;
  };
  dotScore_ = law(longestMark, 1, p.dotSpread);
  dashScore_ = law(longestMark, p.dashDots, p.dashSpread);
  markScore_.assign(longestMark + 1, none);
  for (std::size_t s = 1; s <= longestMark; ++s)
    markScore_[s] = logSum(std::log(p.dotShare) + dotScore_[s], std::log(1 - p.dotShare) + dashScore_[s]);
  for (std::size_t s = 1; s <= longestMark; ++s) marksByScore_.push_back(s);
  std::stable_sort(marksByScore_.begin(), marksByScore_.end(),
                   [&](std::size_t a, std::size_t b) { return markScore_[a] > markScore_[b]; });
  // Read as characters, a space inside a letter is where the code goes on
  // (the letter's odds are the code's): its law alone; a letter's end is
  // followed by a letter gap, a word gap or idle, by their shares among
  // those three.
  const double afterLetter = std::log(std::max(1e-6, 1 - p.innerShare));
  innerScore_ = law(longestSpace, p.innerDots, p.innerSpread);
  letterScore_ = law(longestSpace, p.letterDots, p.letterSpread);
  wordScore_ = law(longestSpace, p.wordDots, p.wordSpread);
  spaceScore_.assign(longestSpace + 1, none);
  for (std::size_t s = 1; s <= longestSpace; ++s) {
    letterScore_[s] += std::log(p.letterShare);
    wordScore_[s] += std::log(p.wordShare);
    spaceScore_[s] = logSum(logSum(std::log(p.innerShare) + innerScore_[s], letterScore_[s]), wordScore_[s]);
    letterScore_[s] -= afterLetter;
    wordScore_[s] -= afterLetter;
  }
  for (auto* scores : {&dotScore_, &dashScore_, &innerScore_}) {
    const double most = *std::max_element(scores->begin(), scores->end());
    for (double& score : *scores)
      if (score < most - kNegligibleLaw) score = none;
  }
  const double leave = std::min(0.5, step / p.idleMeanMs);
  idleEntry_ = std::log(std::max(1e-6, 1 - p.innerShare - p.letterShare - p.wordShare));
  letteredIdleEntry_ = idleEntry_ - afterLetter;
  idleStep_ = std::log(1 - leave);
  idleExit_ = std::log(leave);
}

double scoreOf(const std::vector<KeyingSegment>& segments, const KeyingModel& model, const KeyingEvidence& evidence) {
  double score = 0;
  bool afterMark = false;
  for (std::size_t i = 0; i < segments.size(); ++i) {
    const KeyingSegment& s = segments[i];
    const bool beforeMark = i + 1 < segments.size();
    if (s.mark) {
      score += model.markScore(s.steps) + evidence.markRatio(s.from, s.from + s.steps);
      afterMark = true;
    } else if (s.idle || !afterMark) {
      if (afterMark && s.steps < model.shortestIdle()) return -std::numeric_limits<double>::infinity();
      score += (afterMark ? model.idleEntry() : 0) + static_cast<double>(s.steps) * model.idleStep() +
               (beforeMark ? model.idleExit() : 0);
    } else {
      score += model.spaceScore(s.steps);
    }
  }
  // A keying that opens with a mark leaves idle at once.
  if (!segments.empty() && segments.front().mark) score += model.idleExit();
  return score;
}

// The three best paths ending at each step t: in a mark (ending at t), in
// a space after a mark (ending at t), in idle (at t). A mark starts where a
// space ends or idle is left; a space or idle starts where a mark ends. The
// score of a path is the sum of its segments' (as scoreOf adds them), so
// the best path to each end is the best path to the segment's start plus
// the segment: the Viterbi recursion over segments. Of marks alike in
// score the shortest wins. The marks ending at a step are tried likeliest
// first, and one whose bound (markBound, then markRatioFrom's tighter one)
// falls short of the best so far could not win: it is skipped unweighed,
// and the path is the same.
KeyingPath likeliestKeying(const KeyingModel& model, const KeyingEvidence& evidence) {
  const std::size_t steps = evidence.steps();
  const double none = -std::numeric_limits<double>::infinity();
  std::vector<double> mark(steps + 1, none), space(steps + 1, none), idle(steps + 1, none);
  std::vector<std::size_t> markLength(steps + 1, 0), spaceLength(steps + 1, 0);
  std::vector<char> markFromIdle(steps + 1, 0), idleFromMark(steps + 1, 0);
  idle[0] = 0;
  for (std::size_t t = 1; t <= steps; ++t) {
    for (const std::size_t length : model.marksByScore()) {
      if (length > t) continue;
      const std::size_t from = t - length;
      const double before = std::max(space[from], idle[from] + model.idleExit());
      if (before == none) continue;
      const double prior = before + model.markScore(length);
      if (prior + evidence.markBound(from, t) < mark[t]) continue;
      const double score = prior + evidence.markRatioFrom(from, t, mark[t] - prior);
      if (score > mark[t] || (score == mark[t] && length < markLength[t])) {
        mark[t] = score;
        markLength[t] = length;
        markFromIdle[t] = idle[from] + model.idleExit() > space[from];
      }
    }
    for (std::size_t length = 1; length <= std::min(t, model.longestSpace()); ++length) {
      const double score = mark[t - length] + model.spaceScore(length);
      if (score > space[t]) {
        space[t] = score;
        spaceLength[t] = length;
      }
    }
    const std::size_t shortest = model.shortestIdle();
    const double stay = idle[t - 1] + model.idleStep();
    const double enter = t >= shortest ? mark[t - shortest] + model.idleEntry() +
                                             static_cast<double>(shortest) * model.idleStep()
                                       : none;
    idle[t] = std::max(stay, enter);
    idleFromMark[t] = enter > stay;
  }

  KeyingPath path;
  enum class Kind { mark, space, idle } kind = Kind::idle;
  path.score = idle[steps];
  if (space[steps] > path.score) path.score = space[steps], kind = Kind::space;
  if (mark[steps] > path.score) path.score = mark[steps], kind = Kind::mark;
  std::size_t t = steps;
  std::vector<KeyingSegment> reversed;
  while (t > 0) {
    if (kind == Kind::mark) {
      const std::size_t length = markLength[t];
      const bool fromIdle = markFromIdle[t];
      reversed.push_back({t - length, length, true});
      t -= length;
      kind = fromIdle ? Kind::idle : Kind::space;
    } else if (kind == Kind::space) {
      const std::size_t length = spaceLength[t];
      reversed.push_back({t - length, length, false});
      t -= length;
      kind = Kind::mark;
    } else {
      std::size_t from = t;
      while (from > 0 && !idleFromMark[from]) --from;
      const std::size_t start = from > 0 ? from - model.shortestIdle() : 0;
      reversed.push_back({start, t - start, false, true});
      t = start;
      kind = Kind::mark;
    }
  }
  path.segments.assign(reversed.rbegin(), reversed.rend());
  return path;
}

namespace {

// The log lengths (in dots) of one kind of segment, and the law learnt from them.
struct KindSeen {
  double sum = 0, squares = 0, count = 0;
  void add(double x) { sum += x, squares += x * x, count += 1; }
  // Centre (dots) and spread, or the prior's when seen fewer than kLeastSeen times.
  static constexpr double kLeastSeen = 5;
  void learn(double& centreDots, double& spread) const {
    if (count < kLeastSeen) return;
    const double mean = sum / count;
    centreDots = std::exp(mean);
    spread = std::clamp(std::sqrt(std::max(0.0, squares / count - mean * mean)), kLeastLawSpread, spread);
  }
};

// Groups of log lengths by one-dimensional k-means from `centres`: each
// length's group (the nearest centre once they settle).
template <std::size_t K>
std::vector<std::size_t> groupsOf(const std::vector<double>& xs, std::array<double, K> centres) {
  std::vector<std::size_t> group(xs.size(), 0);
  for (int round = 0; round < 30; ++round) {
    std::array<double, K> sum{}, count{};
    for (std::size_t i = 0; i < xs.size(); ++i) {
      std::size_t best = 0;
      for (std::size_t k = 1; k < K; ++k)
        if (std::abs(xs[i] - centres[k]) < std::abs(xs[i] - centres[best])) best = k;
      group[i] = best;
      sum[best] += xs[i];
      count[best] += 1;
    }
    for (std::size_t k = 0; k < K; ++k)
      if (count[k] > 0) centres[k] = sum[k] / count[k];
  }
  return group;
}

}  // namespace

// The kinds are told apart by k-means on the log lengths: marks from one
// and three dots; spaces from the shortest third of them (inside letters,
// whatever the weighting: a light keyer lengthens them to one and a half
// dots or more) and three and seven times that.
SenderLaws learnSenderLaws(const KeyingPath& path, std::size_t stepMs, double dotMs, const KeyingPriors& priors) {
  std::vector<double> marks, spaces;
  bool afterMark = false;
  for (const KeyingSegment& s : path.segments) {
    const double x = std::log(static_cast<double>(s.steps * stepMs) / dotMs);
    if (s.mark) {
      marks.push_back(x);
      afterMark = true;
    } else if (afterMark && !s.idle) {
      spaces.push_back(x);
    }
  }
  KindSeen dots, dashes, inner, letter, word;
  const std::vector<std::size_t> markKind = groupsOf<2>(marks, {0.0, std::log(priors.dashDots)});
  for (std::size_t i = 0; i < marks.size(); ++i) (markKind[i] == 0 ? dots : dashes).add(marks[i]);
  if (!spaces.empty()) {
    std::vector<double> sorted = spaces;
    std::sort(sorted.begin(), sorted.end());
    const double shortest = sorted[sorted.size() / 3];
    const std::vector<std::size_t> spaceKind =
        groupsOf<3>(spaces, {shortest, shortest + std::log(3.0), shortest + std::log(7.0)});
    for (std::size_t i = 0; i < spaces.size(); ++i)
      (spaceKind[i] == 0 ? inner : spaceKind[i] == 1 ? letter : word).add(spaces[i]);
  }
  SenderLaws laws{priors, dotMs, false};
  KeyingPriors& p = laws.priors;
  laws.eachKindSeen = std::min({dots.count, dashes.count, inner.count, letter.count}) >= KindSeen::kLeastSeen;
  double dotCentre = 1;
  dots.learn(dotCentre, p.dotSpread);
  laws.dotMs = dotMs * dotCentre;
  dashes.learn(p.dashDots, p.dashSpread);
  inner.learn(p.innerDots, p.innerSpread);
  letter.learn(p.letterDots, p.letterSpread);
  word.learn(p.wordDots, p.wordSpread);
  // Centres in the new dot; the order of the kinds kept.
  p.dashDots = std::max(p.dashDots / dotCentre, 1.5);
  p.innerDots /= dotCentre;
  p.letterDots = std::max(p.letterDots / dotCentre, 1.3 * p.innerDots);
  p.wordDots = std::max(p.wordDots / dotCentre, 1.3 * p.letterDots);
  const double markCount = dots.count + dashes.count;
  if (markCount >= 10) p.dotShare = std::clamp(dots.count / markCount, 0.2, 0.8);
  const double spaceCount = inner.count + letter.count + word.count;
  if (spaceCount >= 10) {
    const double keyed = p.innerShare + p.letterShare + p.wordShare;
    p.innerShare = keyed * std::max(inner.count / spaceCount, 0.05);
    p.letterShare = keyed * std::max(letter.count / spaceCount, 0.05);
    p.wordShare = keyed * std::max(word.count / spaceCount, 0.02);
    const double total = (p.innerShare + p.letterShare + p.wordShare) / keyed;
    p.innerShare /= total, p.letterShare /= total, p.wordShare /= total;
  }
  return laws;
}
