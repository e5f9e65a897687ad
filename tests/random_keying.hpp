#pragma once

#include <complex>
#include <cstddef>
#include <random>
#include <vector>

// A tone of `level` keyed at random every 6 ms, in noise of σ = 1: one
// I/Q sum a millisecond, for the keying decoders' tests.
inline std::vector<std::complex<float>> randomSums(std::size_t ms, std::mt19937& rng, float level = 1.5f) {
  std::normal_distribution<float> noise(0, 1);
  std::bernoulli_distribution keyed(0.5);
  std::vector<std::complex<float>> sums;
  bool down = keyed(rng);
  for (std::size_t t = 0; t < ms; ++t) {
    if (t % 6 == 0) down = keyed(rng);
    sums.emplace_back((down ? level : 0.0f) + noise(rng), noise(rng));
  }
  return sums;
}
