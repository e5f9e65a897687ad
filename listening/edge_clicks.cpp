#include "edge_clicks.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// |sums[t]| at a fractional time, between the neighbouring sums.
double levelAt(const std::vector<std::complex<float>>& sums, double t) {
  if (t <= 0) return std::abs(sums.front());
  const auto k = static_cast<std::size_t>(t);
  if (k + 1 >= sums.size()) return std::abs(sums.back());
  const double share = t - static_cast<double>(k);
  return (1 - share) * std::abs(sums[k]) + share * std::abs(sums[k + 1]);
}

// Where, within kEdgeSearchMs of `edge`, the level crosses `half` (rising
// or falling as `rising` says); `edge` itself where it does not.
double crossingNear(const std::vector<std::complex<float>>& sums, double edge, double half, bool rising) {
  const double from = std::max(0.0, edge - kEdgeSearchMs), to = edge + kEdgeSearchMs;
  double best = edge, bestDistance = kEdgeSearchMs + 1;
  for (double t = std::floor(from); t + 1 <= to && t + 1 < static_cast<double>(sums.size()); t += 1) {
    const double a = levelAt(sums, t), b = levelAt(sums, t + 1);
    if ((a - half) * (b - half) > 0 || a == b || (b > a) != rising) continue;
    const double at = t + (half - a) / (b - a);
    if (std::abs(at - edge) < bestDistance) best = at, bestDistance = std::abs(at - edge);
  }
  return best;
}

struct Click {
  std::ptrdiff_t first;
  std::vector<std::complex<float>> shape;  // for a step of the mark's amplitude
};

}  // namespace

// A sum after the step's millisecond takes in each tap whose sound lies
// wholly after the edge (u >= ceil(edge)), the tone turned to that sound's
// time u = t - j; the one tap on the millisecond the edge falls in takes
// its share after the edge. Turned back by the sum's own time t, the whole
// taps are a prefix of taps[j] turned by -j, the same for every edge.
StepAnswers::StepAnswers(const std::vector<double>& taps, double offsetHz)
    : taps_(taps), turn_(2 * std::numbers::pi * offsetHz / 1000), prefix_(taps.size()) {
  const auto half = static_cast<std::ptrdiff_t>(taps.size() / 2);
  std::complex<double> sum = 0;
  for (std::size_t k = 0; k < taps.size(); ++k) {
    sum += taps[k] * std::polar(1.0, -turn_ * static_cast<double>(static_cast<std::ptrdiff_t>(k) - half));
    prefix_[k] = sum;
  }
}

std::vector<std::complex<float>> StepAnswers::answer(double edge, std::ptrdiff_t first, std::size_t length) const {
  const auto half = static_cast<std::ptrdiff_t>(taps_.size() / 2);
  const auto whole = static_cast<std::ptrdiff_t>(std::ceil(edge));  // the first millisecond wholly after
  const double share = static_cast<double>(whole) - edge;          // of the millisecond before it
  std::vector<std::complex<float>> answer(length);
  for (std::size_t i = 0; i < length; ++i) {
    const std::ptrdiff_t t = first + static_cast<std::ptrdiff_t>(i);
    std::complex<double> sum = 0;
    const std::ptrdiff_t last = std::min(half, t - whole);  // the last tap wholly after
    if (last >= -half) sum = prefix_[static_cast<std::size_t>(last + half)] * std::polar(1.0, turn_ * static_cast<double>(t));
    const std::ptrdiff_t j = t - whole + 1;  // the tap on the edge's millisecond
    if (share > 0 && j >= -half && j <= half)
      sum += taps_[static_cast<std::size_t>(j + half)] * share * std::polar(1.0, turn_ * static_cast<double>(whole - 1));
    answer[i] = std::complex<float>(sum);
  }
  return answer;
}

double medianAmplitude(const KeyedTone& tone) {
  if (tone.amplitudes.empty()) return 0;
  std::vector<double> values = tone.amplitudes;
  const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
  std::nth_element(values.begin(), middle, values.end());
  return *middle;
}

KeyedTone keyedToneOf(const std::vector<std::complex<float>>& sums, double channelHz, double offsetHz,
                      const std::vector<MarkSpan>& marks) {
  KeyedTone tone;
  tone.frequencyHz = channelHz + offsetHz;
  if (sums.empty()) return tone;
  for (const MarkSpan& mark : marks) {
    const auto from = static_cast<std::size_t>(std::clamp(mark.start, 0.0, static_cast<double>(sums.size() - 1)));
    const auto to = static_cast<std::size_t>(std::clamp(mark.end, 0.0, static_cast<double>(sums.size())));
    double top = 0;
    for (std::size_t t = from; t < to; ++t) top = std::max(top, static_cast<double>(std::abs(sums[t])));
    tone.marks.push_back({crossingNear(sums, mark.start, top / 2, true), crossingNear(sums, mark.end, top / 2, false)});
    tone.amplitudes.push_back(top);
  }
  return tone;
}

void cancelEdgeClicks(std::span<std::complex<float>> filtered, double channelHz, const KeyedTone& tone,
                      const std::vector<double>& taps) {
  const auto half = static_cast<std::ptrdiff_t>(taps.size() / 2);
  const double offsetHz = tone.frequencyHz - channelHz;
  const auto count = static_cast<std::ptrdiff_t>(filtered.size());
  const StepAnswers steps(taps, offsetHz);
  std::vector<Click> clicks;
  for (std::size_t m = 0; m < tone.marks.size(); ++m)
    for (const double edge : {tone.marks[m].start, tone.marks[m].end}) {
      const auto first = std::max<std::ptrdiff_t>(0, static_cast<std::ptrdiff_t>(std::floor(edge)) - half - 1);
      const auto last = std::min<std::ptrdiff_t>(count, static_cast<std::ptrdiff_t>(std::ceil(edge)) + half + 2);
      if (last <= first) continue;
      Click click{first, steps.answer(edge, first, static_cast<std::size_t>(last - first))};
      for (auto& v : click.shape) v *= static_cast<float>(tone.amplitudes[m]);
      clicks.push_back(std::move(click));
    }
  // Each click is fitted by least squares, no larger than its known size:
  // a fit only takes away what lies along the click, so it never adds to
  // the channel, and a neighbour's mark that lies along it loses at most
  // the click's size. The click is fitted together with a constant, and
  // only the click is taken away: a step of a tone 60-100 Hz off through
  // the low-pass keeps much of its answer near 0 Hz (its spectrum falls as
  // one over the distance from the offset, into the passband), and the
  // neighbour's own mark, turned near 0 Hz, is all but constant over a
  // click, so fitted alone the click took a share of the mark and left a
  // dip in it at each of the louder station's edges, where a dash then
  // split (bench/close_pairs.py dev, seed 7, 60-75 Hz apart: the weaker
  // read 1.5% wrong from the whole file, 12.0% live; fitted with the
  // constant, 0.3% and 2.8%). Each sweep puts a click's last fit back
  // before fitting it again.
  std::vector<std::complex<float>> shares(clicks.size(), 0.0f);
  for (int sweep = 0; sweep < kClickSweeps; ++sweep)
    for (std::size_t c = 0; c < clicks.size(); ++c) {
      const Click& click = clicks[c];
      std::complex<float>* at = filtered.data() + click.first;
      std::complex<double> along = 0, shapeSum = 0, channelSum = 0;
      double size = 0;
      for (std::size_t i = 0; i < click.shape.size(); ++i) {
        at[i] += shares[c] * click.shape[i];
        along += std::conj(std::complex<double>(click.shape[i])) * std::complex<double>(at[i]);
        size += std::norm(click.shape[i]);
        shapeSum += std::complex<double>(click.shape[i]);
        channelSum += std::complex<double>(at[i]);
      }
      const double n = static_cast<double>(click.shape.size());
      along -= std::conj(shapeSum) * channelSum / n;
      size -= std::norm(shapeSum) / n;
      std::complex<double> share = size > 0 ? along / size : 0.0;
      if (std::abs(share) > 1) share /= std::abs(share);
      shares[c] = std::complex<float>(share);
      for (std::size_t i = 0; i < click.shape.size(); ++i) at[i] -= shares[c] * click.shape[i];
    }
}

std::vector<const KeyedTone*> louderNear(std::span<const KeyedTone* const> stations, double loudness,
                                         double channelHz) {
  std::vector<const KeyedTone*> louder;
  for (const KeyedTone* station : stations)
    if (station && medianAmplitude(*station) > loudness && std::abs(station->frequencyHz - channelHz) < kClickReachHz)
      louder.push_back(station);
  return louder;
}
