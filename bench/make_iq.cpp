// Places keyed stations in a band segment's I/Q, for the I/Q benchmark: each
// station an envelope (0 to 1, 32-bit floats at 8 kHz, as the benchmark
// takes it from ebook2cw's or unixcw's keying) raised to a complex tone at
// its offset from the centre, over white noise; written as interleaved
// signed 16-bit I/Q (cs16) to a file or standard output ("-").
//
// Usage: make_iq STATIONS OUT RATE SECONDS SIGMA [SEED]
// STATIONS: a line per station: ENVELOPE.f32 OFFSET_HZ START_SECONDS AMPLITUDE
// SIGMA: the noise's standard deviation in each of I and Q (full scale 1).

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <numbers>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr double kEnvelopeRate = 8000;

struct Station {
  std::vector<float> envelope;
  double offset, start, amplitude;
};

std::vector<float> readFloats(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<float> values;
  float value;
  while (in.read(reinterpret_cast<char*>(&value), sizeof value)) values.push_back(value);
  return values;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 6) {
    std::fprintf(stderr, "usage: make_iq STATIONS OUT RATE SECONDS SIGMA [SEED]\n");
    return 2;
  }
  std::vector<Station> stations;
  std::ifstream list(argv[1]);
  std::string path;
  Station station;
  while (list >> path >> station.offset >> station.start >> station.amplitude) {
    station.envelope = readFloats(path);
    stations.push_back(station);
  }
  const double rate = std::strtod(argv[3], nullptr), seconds = std::strtod(argv[4], nullptr);
  const double sigma = std::strtod(argv[5], nullptr);
  std::mt19937 random(argc > 6 ? static_cast<std::uint32_t>(std::strtoul(argv[6], nullptr, 10)) : 1);
  std::normal_distribution<double> noise(0, sigma);
  std::FILE* out = std::string(argv[2]) == "-" ? stdout : std::fopen(argv[2], "wb");
  if (out == nullptr) return 1;
  const auto total = static_cast<std::size_t>(seconds * rate);
  constexpr std::size_t kBlock = 1 << 16;
  std::vector<std::int16_t> block;
  for (std::size_t first = 0; first < total; first += kBlock) {
    const std::size_t count = std::min(kBlock, total - first);
    std::vector<std::complex<double>> pairs(count);
    for (auto& pair : pairs) pair = {noise(random), noise(random)};
    for (const Station& s : stations) {
      for (std::size_t i = 0; i < count; ++i) {
        const double t = static_cast<double>(first + i) / rate;
        const double at = (t - s.start) * kEnvelopeRate;
        if (at < 0 || at + 1 >= static_cast<double>(s.envelope.size())) continue;
        const auto k = static_cast<std::size_t>(at);
        const double level = s.envelope[k] + (at - static_cast<double>(k)) * (s.envelope[k + 1] - s.envelope[k]);
        if (level == 0) continue;
        const double cycles = s.offset * t;
        pairs[i] += s.amplitude * level * std::polar(1.0, 2 * std::numbers::pi * (cycles - std::floor(cycles)));
      }
    }
    block.clear();
    for (const auto& pair : pairs)
      for (const double part : {pair.real(), pair.imag()})
        block.push_back(static_cast<std::int16_t>(std::lround(std::clamp(part, -1.0, 1.0) * 32767)));
    if (std::fwrite(block.data(), sizeof block[0], block.size(), out) != block.size()) return 1;
  }
  return std::fclose(out) == 0 ? 0 : 1;
}
