#include "tone.hpp"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

namespace {

// A frame of about 50 ms (a power of two): bins of about 20 Hz.
std::size_t frameSizeFor(double rate) {
  std::size_t size = 64;
  while (static_cast<double>(size) < rate * 0.05) size *= 2;
  return size;
}

struct PlanDeleter {
  void operator()(fftwf_plan plan) const { fftwf_destroy_plan(plan); }
};

}  // namespace

bool isSilent(const Recording& recording) {
  double energy = 0;
  for (float sample : recording.samples) energy += static_cast<double>(sample) * sample;
  return std::sqrt(energy / static_cast<double>(recording.samples.size())) < 1e-5;
}

std::optional<Tone> findTone(const Recording& recording) {
  const std::size_t size = frameSizeFor(recording.rate);
  const std::size_t bins = size / 2 + 1;
  float* in = fftwf_alloc_real(size);
  fftwf_complex* out = fftwf_alloc_complex(bins);
  const std::unique_ptr<fftwf_plan_s, PlanDeleter> plan(
      fftwf_plan_dft_r2c_1d(static_cast<int>(size), in, out, FFTW_ESTIMATE));
  std::vector<double> power(bins, 0.0);
  std::vector<float> window(size);
  for (std::size_t i = 0; i < size; ++i)
    window[i] = static_cast<float>(0.5 - 0.5 * std::cos(2 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(size)));
  const std::vector<float>& samples = recording.samples;
  for (std::size_t start = 0; start < samples.size(); start += size) {
    for (std::size_t i = 0; i < size; ++i) in[i] = start + i < samples.size() ? samples[start + i] * window[i] : 0.0f;
    fftwf_execute(plan.get());
    for (std::size_t k = 0; k < bins; ++k) power[k] += double{out[k][0]} * out[k][0] + double{out[k][1]} * out[k][1];
  }
  fftwf_free(in);
  fftwf_free(out);

  const double binWidth = recording.rate / static_cast<double>(size);
  const auto lowest = static_cast<std::size_t>(std::ceil(100.0 / binWidth));
  const auto highest = std::min(bins - 2, static_cast<std::size_t>(std::min(4000.0, recording.rate / 2 - 100) / binWidth));
  if (lowest + 2 >= highest) return {};
  std::size_t peak = lowest;
  for (std::size_t k = lowest; k <= highest; ++k)
    if (power[k] > power[peak]) peak = k;
  std::vector<double> band(power.begin() + static_cast<std::ptrdiff_t>(lowest),
                           power.begin() + static_cast<std::ptrdiff_t>(highest) + 1);
  std::nth_element(band.begin(), band.begin() + static_cast<std::ptrdiff_t>(band.size() / 2), band.end());
  const double median = band[band.size() / 2];
  const double strength = median > 0 ? power[peak] / median : (power[peak] > 0 ? 1e12 : 0);
  if (strength < kLeastToneStrength) return {};
  // The peak between bins: a parabola through the log powers of the three.
  const double left = std::log(power[peak - 1] + 1e-30), middle = std::log(power[peak] + 1e-30),
               right = std::log(power[peak + 1] + 1e-30);
  const double curvature = left - 2 * middle + right;
  const double shift = curvature < 0 ? std::clamp(0.5 * (left - right) / curvature, -0.5, 0.5) : 0.0;
  return Tone{(static_cast<double>(peak) + shift) * binWidth, strength};
}
