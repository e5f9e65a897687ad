#pragma once

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstddef>
#include <span>
#include <vector>

// What the tone's sums say of the key, without a threshold: for any stretch
// of time, how much likelier the sound is with the key down all through it
// than with the key up. Time runs in steps of a few milliseconds.
//
// Step k's sum is S_k = n_k·A_k·e^{iφ} + N_k with the key down (A_k the
// tone's amplitude in one millisecond's sum, φ its unknown phase) and
// S_k = N_k with it up, N_k complex Gaussian with variance n_k·σ_k². Averaging
// over φ, the likelihood ratio of a stretch is
//   exp(−Σ n_k·A_k²/σ_k²) · I0(2·|Σ (A_k/σ_k²)·S_k|)
// (Rician against Rayleigh): a matched filter, weighting each step by what
// it can tell, without a decision. Both sums are running sums, so any
// stretch costs the same, and a stretch's ratio does not depend on where it
// is cut: no piece gains by straddling a change of the noise or the level.
// A long mark is taken in pieces of about kPieceMs, each with its own
// phase, so that a tone a few Hz off the one followed loses little (50 ms at
// 3 Hz off keep 94% of the sum's size; a whole dash of 180 ms would keep
// 50%). The pieces are the same whatever speed is tried: each piece's phase
// costs some likelihood, and pieces by the dot would favour long dots.
class KeyingEvidence {
 public:
  // `sums`: the tone's I/Q sum of each millisecond. `stepMs` ms make a step.
  // `noise`: σ² of one millisecond's sum, `amplitude`: A, each by step (the
  // last value holding for the steps after it). A mark is weighed in pieces
  // of about `pieceMs`.
  KeyingEvidence(std::span<const std::complex<float>> sums, std::size_t stepMs, const std::vector<double>& noise,
                 const std::vector<double>& amplitude, double pieceMs = kPieceMs);

  std::size_t steps() const { return weighted_.size() - 1; }
  // The log likelihood ratio of key down over key up for steps [from, to)
  // taken whole (one phase), or as two halves where the phase jumped.
  double pieceRatio(std::size_t from, std::size_t to) const;
  // The same for a mark: steps [from, to) in near-equal pieces of about
  // the piece length.
  double markRatio(std::size_t from, std::size_t to) const;
  // At least markRatio(from, to), at the cost of two subtractions:
  // log I0(x) < x for every x > 0 (I0(x) = (1/π)∫ e^{x cos θ} dθ < e^x, and
  // logBesselI0's series keep that side), so a piece's ratio is under
  // 2·|Σ w_k| − Σ e_k ≤ 2·Σ |w_k| − Σ e_k, and the pieces' sum, halves or
  // whole, under the same taken over the mark: 2·ΔM − ΔE from running sums,
  // whatever the mark's length or pieces.
  double markBound(std::size_t from, std::size_t to) const {
    const double magnitude = magnitude_[to] - magnitude_[from], energy = energy_[to] - energy_[from];
    return 2 * magnitude - energy + kBoundSlack * (2 * magnitude + energy + 1);
  }
  // markRatio(from, to) where it is `least` or more; where it is less,
  // either it or -infinity (told from a tighter bound, without its
  // logarithms).
  double markRatioFrom(std::size_t from, std::size_t to, double least) const;
  static constexpr double kPieceMs = 50;
  // How many pieces a mark `ms` long is weighed in: ms / kPieceMs rounded,
  // halves up (at least one).
  static std::size_t piecesIn(double ms, double pieceMs = kPieceMs) {
    return std::max<std::size_t>(1, static_cast<std::size_t>(ms / pieceMs + 0.5));
  }
  // The odds that the tone's phase jumps within a piece, and how far a
  // half's matched sum must stand over its noise's for the jump to be
  // weighed (noise alone so once in 7 halves; both halves, pulling apart,
  // once in 100 pieces).
  static constexpr double kPhaseJump = 0.01, kToneInHalf = 2;

 private:
  double coherentRatio(std::size_t from, std::size_t to) const;
  double pieceBound(std::size_t from, std::size_t to) const;
  // Steps [from, to) cut as markRatio cuts them: each piece's ends to `each`.
  template <typename Each>
  void forEachPiece(std::size_t from, std::size_t to, Each each) const;
  std::size_t stepMs_;
  double pieceMs_;
  std::vector<std::complex<double>> weighted_;  // running Σ (A_k/σ_k²)·S_k
  std::vector<double> energy_;                  // running Σ n_k·A_k²/σ_k²
  std::vector<double> magnitude_;               // running Σ |(A_k/σ_k²)·S_k|
  // Room for the rounding of the running sums (far under what they hold),
  // and for logBesselI0's own error (1e-7 of I0) in pieceBound.
  static constexpr double kBoundSlack = 1e-9, kPieceBoundSlack = 1e-6;
};

// log I0(x), the modified Bessel function of the first kind, order 0, for
// x ≥ 0 (Abramowitz and Stegun 9.8.1 and 9.8.2, to about 1e-7).
double logBesselI0(double x);

// The durations a sender keys, as log densities per millisecond, so that
// models of different speeds score the same sound alike. Lengths are in
// dots: marks of about 1 and 3, spaces inside a letter of about 1, between
// letters about 3, between words about 7 (each a log-normal law wide
// enough for keyer weighting from 40 to 60 and hand keying); any longer
// quiet is idle, which costs the same every millisecond.
struct KeyingPriors {
  // Share of dots among marks, and each law's centre and spread (of the
  // log length). The spreads are chosen, not tuned: ±0.3 in the log is a
  // weighting of 40 (dots of 0.8, spaces of 1.2) at one spread.
  double dotShare = 0.55;
  double dotSpread = 0.3, dashSpread = 0.3;
  double dashDots = 3;
  double innerDots = 1;
  // After a mark: a space inside a letter, between letters, between words,
  // or idle (the rest).
  double innerShare = 0.6, letterShare = 0.28, wordShare = 0.1;
  double innerSpread = 0.35, letterSpread = 0.3, wordSpread = 0.35;
  double letterDots = 3, wordDots = 7;
  // Idle lasts this long on average (ms).
  double idleMeanMs = 3000;
};

struct KeyingPath;

// The sender's own laws, learnt from a keying read with `priors` at
// `dotMs`: each mark and space taken for the kind whose law suits it best,
// each kind's centre (in dots) and spread measured, its share counted. A
// kind seen too rarely keeps its law; spreads stay between kLeastLawSpread
// (a keyer's timing, measured exactly, must not claim certainty) and the
// prior's. The dot itself is the dots' centre: the result's dotMs.
struct SenderLaws {
  KeyingPriors priors;
  double dotMs;
  bool eachKindSeen;  // dots, dashes and spaces inside and between letters, each often enough to learn
};
SenderLaws learnSenderLaws(const KeyingPath& path, std::size_t stepMs, double dotMs, const KeyingPriors& priors);
// (The threshold's reading floors its jitter at 0.12, timing.cpp; this one
// was chosen with the model, not tuned.)
constexpr double kLeastLawSpread = 0.1;

// The model of one speed on one time grid: the log score of each segment.
class KeyingModel {
 public:
  // How the laws price a length: by its density over the step's width
  // (lengths in milliseconds, any grid), or by its share among the whole
  // steps the law allows (lengths in a machine's units, a step each).
  enum class Lengths { dense, whole };
  KeyingModel(double dotMs, std::size_t stepMs, KeyingPriors priors = {}, Lengths lengths = Lengths::dense);

  std::size_t longestMark() const { return markScore_.size() - 1; }  // steps
  std::size_t longestSpace() const { return spaceScore_.size() - 1; }
  // A mark or a space after a mark, `steps` long (1 to the longest).
  double markScore(std::size_t steps) const { return markScore_[steps]; }
  // The mark lengths, likeliest first (the shorter first where alike).
  const std::vector<std::size_t>& marksByScore() const { return marksByScore_; }
  double spaceScore(std::size_t steps) const { return spaceScore_[steps]; }
  // The same laws taken apart, for a keying read as characters (where the
  // code, not the shares, says which element comes and where a letter
  // ends): a dot or a dash `steps` long, each by its own law; a space inside
  // a letter by its law; after a letter's end, a gap between letters or
  // words, or idle, each with its share among the three.
  double dotScore(std::size_t steps) const { return dotScore_[steps]; }
  double dashScore(std::size_t steps) const { return dashScore_[steps]; }
  double innerScore(std::size_t steps) const { return innerScore_[steps]; }
  double letterScore(std::size_t steps) const { return letterScore_[steps]; }
  double wordScore(std::size_t steps) const { return wordScore_[steps]; }
  double letteredIdleEntry() const { return letteredIdleEntry_; }
  // A dot, a dash or a space inside a letter whose law is this far (in
  // log) under the law's likeliest length is not keyed (minus infinity):
  // e^-40 is far beyond what a sender's timing or the noise explains, and
  // the code's reading skips it (chosen, not tuned).
  static constexpr double kNegligibleLaw = 40;
  // Idle: entered after a mark, each step of it, leaving it for a mark.
  // Idle after a mark is longer than any space (shortestIdle steps or
  // more): a short idle would be a space that pays no law, and a mark could
  // be cut by one for next to nothing.
  std::size_t shortestIdle() const { return longestSpace() + 1; }
  double idleEntry() const { return idleEntry_; }
  double idleStep() const { return idleStep_; }
  double idleExit() const { return idleExit_; }

 private:
  std::vector<double> markScore_, spaceScore_;
  std::vector<double> dotScore_, dashScore_, innerScore_, letterScore_, wordScore_;
  std::vector<std::size_t> marksByScore_;
  double idleEntry_, idleStep_, idleExit_, letteredIdleEntry_;
};

// What a keying read as characters takes a segment for (unread: read
// without the code).
enum class SegmentKind : unsigned char { unread, dot, dash, inner, letter, word };

// One stretch of a keying on the grid: the key down (a mark) or up.
struct KeyingSegment {
  std::size_t from, steps;
  bool mark;
  bool idle = false;  // a space scored as idle
  SegmentKind kind = SegmentKind::unread;
};

struct KeyingPath {
  std::vector<KeyingSegment> segments;  // in order, covering every step
  double score = 0;
};

// The score of `segments` (which cover every step of `evidence`): the
// segments' priors and the marks' likelihood ratios. Quiet before the first
// mark is idle; a space is a space or idle as given.
double scoreOf(const std::vector<KeyingSegment>& segments, const KeyingModel& model, const KeyingEvidence& evidence);

// The keying of the highest score (Viterbi over the segments' ends: each
// step keeps the best path ending there in a mark, a space and idle, so the
// work is the steps times the longest segment).
KeyingPath likeliestKeying(const KeyingModel& model, const KeyingEvidence& evidence);
