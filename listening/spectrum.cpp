/*
 * Computes Hann-windowed power spectra of fixed-size frames with FFTW and picks the strongest tone
 * out of them. A FrameSpectrum settles its frame size, window and real-to-complex plan once, at
 * construction; each addFrame call windows one frame, runs the plan and adds the squared
 * magnitudes to a power vector that the caller owns, so frames sum. strongestTone takes such a
 * sum, finds the peak in the asked range and measures it against the band's median power.
 */
#include "spectrum.hpp"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// A frame of the listener's spectra lasts this long at least (s).
constexpr double kFrameSeconds = 0.05;

}  // namespace

std::size_t powerOfTwoFrame(double rate, double seconds) {
  std::size_t size = 64;
  while (static_cast<double>(size) < rate * seconds) size *= 2;
  return size;
}

std::vector<float> hannWindow(std::size_t size) {
  std::vector<float> window(size);
  for (std::size_t i = 0; i < size; ++i)
    window[i] = static_cast<float>(0.5 - 0.5 * std::cos(2 * std::numbers::pi * static_cast<double>(i) /
                                                          static_cast<double>(size)));
  return window;
}

struct FrameSpectrum::Fft {
  float* in;
  fftwf_complex* out;
  fftwf_plan plan;
  // The plan is bound to these two buffers, so each execute reads `in` and writes `out`; out holds
  // size/2+1 bins, the non-redundant half of a real input's transform.
  explicit Fft(std::size_t size)
      : in(fftwf_alloc_real(size)),
        out(fftwf_alloc_complex(size / 2 + 1)),
        plan(fftwf_plan_dft_r2c_1d(static_cast<int>(size), in, out, FFTW_ESTIMATE)) {}
  ~Fft() {
    fftwf_destroy_plan(plan);
    fftwf_free(in);
    fftwf_free(out);
  }
};

// size_ must be set before window_ and fft_, which the member order in the class ensures.
FrameSpectrum::FrameSpectrum(double rate)
    : rate_(rate),
      size_(powerOfTwoFrame(rate, kFrameSeconds)),
      window_(hannWindow(size_)),
      fft_(std::make_unique<Fft>(size_)) {}

FrameSpectrum::~FrameSpectrum() = default;

// Adds to `power` without clearing it, so the caller must zero it before the first frame.
void FrameSpectrum::addFrame(const float* samples, std::vector<double>& power) {
  for (std::size_t i = 0; i < size_; ++i) fft_->in[i] = samples[i] * window_[i];
  fftwf_execute(fft_->plan);
  for (std::size_t k = 0; k < bins(); ++k)
    power[k] += double{fft_->out[k][0]} * fft_->out[k][0] + double{fft_->out[k][1]} * fft_->out[k][1];
}

std::optional<Tone> strongestTone(const std::vector<double>& power, double binWidth, double rate, double low,
                                  double high, double least) {
  const std::size_t bins = power.size();
  if (bins < 4) return {};
  // The band starts at bin 1 or later and ends at bins-2 or earlier, so the peak found inside it
  // always has neighbours on both sides for the parabola.
  const auto bandLowest = static_cast<std::size_t>(std::ceil(100.0 / binWidth));
  const auto bandHighest =
      std::min(bins - 2, static_cast<std::size_t>(std::max(0.0, std::min(4000.0, rate / 2 - 100) / binWidth)));
  if (bandLowest + 2 >= bandHighest) return {};
  const std::size_t lowest = std::max(bandLowest, static_cast<std::size_t>(std::max(0.0, std::ceil(low / binWidth))));
  const std::size_t highest = std::min(bandHighest, static_cast<std::size_t>(std::max(0.0, high / binWidth)));
  if (lowest > highest) return {};
  std::size_t peak = lowest;
  for (std::size_t k = lowest; k <= highest; ++k)
    if (power[k] > power[peak]) peak = k;
  std::vector<double> band(power.begin() + static_cast<std::ptrdiff_t>(bandLowest),
                           power.begin() + static_cast<std::ptrdiff_t>(bandHighest) + 1);
  std::nth_element(band.begin(), band.begin() + static_cast<std::ptrdiff_t>(band.size() / 2), band.end());
  const double median = band[band.size() / 2];
  // With a zero median, any positive peak counts as standing far out, and a silent band counts as
  // no tone.
  const double strength = median > 0 ? power[peak] / median : (power[peak] > 0 ? 1e12 : 0);
  if (strength < least) return {};
  // The peak between bins: a parabola through the log powers of the three.
  const double left = std::log(power[peak - 1] + 1e-30), middle = std::log(power[peak] + 1e-30),
               right = std::log(power[peak + 1] + 1e-30);
  const double curvature = left - 2 * middle + right;
  // Only a true maximum (negative curvature) moves, by at most half a bin: log powers 1, 2, 1.5
  // give curvature -1.5 and a shift of 0.1667, toward the stronger neighbour.
  const double shift = curvature < 0 ? std::clamp(0.5 * (left - right) / curvature, -0.5, 0.5) : 0.0;
  return Tone{(static_cast<double>(peak) + shift) * binWidth, strength};
}
