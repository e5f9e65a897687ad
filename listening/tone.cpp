/*
 * Finds a recording's keyed tone by summing the power spectrum of every frame over the whole
 * recording and handing it to strongestTone, and tells near-silence from the RMS of summed energy.
 */
#include "tone.hpp"

#include <cmath>
#include <vector>

#include "spectrum.hpp"

// Zero or negative sample counts count as silent, so no division by zero occurs.
bool isSilent(double energy, double samples) { return samples <= 0 || std::sqrt(energy / samples) < kSilenceLevel; }

std::optional<Tone> findTone(const Recording& recording) {
  FrameSpectrum spectrum(recording.rate);
  const std::size_t size = spectrum.frameSize();
  std::vector<double> power(spectrum.bins(), 0.0);
  std::vector<float> frame(size);
  const std::vector<float>& samples = recording.samples;
  for (std::size_t start = 0; start < samples.size(); start += size) {
    // The last partial frame is padded with zeros to full frame size.
    for (std::size_t i = 0; i < size; ++i) frame[i] = start + i < samples.size() ? samples[start + i] : 0.0f;
    spectrum.addFrame(frame.data(), power);
  }
  return strongestTone(power, spectrum.binWidth(), recording.rate);
}
