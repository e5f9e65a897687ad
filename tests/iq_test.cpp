// A band segment's I/Q: read from every encoding, split into channels, and
// each station read once at its offset from the centre, either side of it.

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <cstring>
#include <map>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "channel_bank.hpp"
#include "iq_signals.hpp"
#include "iq_source.hpp"
#include "keyer.hpp"
#include "segment_skimmer.hpp"

namespace {

// The dots and dashes the keyer keyed `text` as.
std::string codeOf(const std::string& text, double wpm) {
  KeyerSettings settings;
  settings.wordsPerMinute = wpm;
  const Keyed keyed = keyText(text, settings);
  std::string code;
  // A keyed dash lasts three dots and a dot one, so any mark longer than two dots is taken as a
  // dash; this yields the expected code straight from the keyer's own timing rather than from a
  // code table.
  for (const double length : keyed.markLengths) code += length > 2 * keyed.dotSeconds ? '-' : '.';
  return code;
}

TEST(ChannelBank, AToneComesOutOfTheChannelWhoseOwnBandHoldsIt) {
  const double rate = 48000;
  ChannelBank bank(rate);
  ASSERT_EQ(bank.channels(), 24u);
  ASSERT_DOUBLE_EQ(bank.soundRate(), 8000);
  // Each offset is a separate run of 24000 pairs (half a second at 48 kHz) through the same bank,
  // on both sides of the centre and at it.
  for (const double offset : {-9300.0, 0.0, 700.0, 15800.0}) {
    std::vector<std::complex<float>> pairs;
    for (int n = 0; n < 24000; ++n)
      pairs.push_back(0.5f * turn(offset, n / rate));
    std::vector<std::vector<float>> sound;
    bank.push(pairs, sound);
    std::size_t loudest = 0;
    std::vector<double> power(bank.channels(), 0);
    for (std::size_t k = 0; k < bank.channels(); ++k) {
      // Power is summed only over the second half of each channel's sound, so the filters'
      // start-up is left out; the level check below divides by that half's sample count.
      for (std::size_t i = sound[k].size() / 2; i < sound[k].size(); ++i) power[k] += sound[k][i] * sound[k][i];
      if (power[k] > power[loudest]) loudest = k;
    }
    // The loudest channel's own offset must lie within half a channel spacing of the tone.
    EXPECT_NEAR(bank.offsetHz(loudest), offset, bank.spacingHz() / 2) << offset;
    // Its level kept: a cosine of amplitude 0.5 has power 1/8 a sample.
    EXPECT_NEAR(power[loudest] / static_cast<double>(sound[loudest].size() / 2), 0.125, 0.02) << offset;
    // Neighbours of the loudest channel are exempt, since a tone near a shared edge may show in
    // both; every other channel must be at least 90 dB down (a power ratio of 1e-9).
    for (std::size_t k = 0; k < bank.channels(); ++k)
      if (k + 1 < loudest || k > loudest + 1) {
        EXPECT_LT(power[k], power[loudest] * 1e-9) << offset << " " << k;
      }
  }
}

TEST(IqSource, EveryEncodingReadsAsTheSamePairs) {
  const std::vector<std::complex<float>> pairs{{0.5f, -0.25f}, {-1.0f, 0.0f}, {0.0f, 0.75f}};
  std::string s16, u8, f32;
  for (const std::complex<float> pair : pairs)
    for (const float part : {pair.real(), pair.imag()}) {
      // s16 scales by 32767, u8 by 127 around 128, and f32 is written as its native bytes; u8's
      // rounding error is at most half of 1/127, about 0.004, inside the 0.01 tolerance below.
      const auto value = static_cast<std::int16_t>(std::lround(part * 32767));
      s16.append(reinterpret_cast<const char*>(&value), 2);
      u8 += static_cast<char>(std::lround(part * 127 + 128));
      f32.append(reinterpret_cast<const char*>(&part), 4);
    }
  for (const auto& [bytes, encoding] : {std::pair{s16, RawFormat::Encoding::s16}, std::pair{u8, RawFormat::Encoding::u8},
                                        std::pair{f32, RawFormat::Encoding::f32}}) {
    IqSource source = IqSource::fromBytes(bytes, "pairs", {48000, encoding});
    EXPECT_EQ(source.rate(), 48000);
    std::vector<std::complex<float>> read, block;
    // Reads up to two pairs at a time until an empty block, so the three pairs cross a block
    // boundary.
    for (source.read(block, 2); !block.empty(); source.read(block, 2)) read.insert(read.end(), block.begin(), block.end());
    ASSERT_EQ(read.size(), pairs.size());
    for (std::size_t i = 0; i < pairs.size(); ++i) {
      EXPECT_NEAR(read[i].real(), pairs[i].real(), 0.01);
      EXPECT_NEAR(read[i].imag(), pairs[i].imag(), 0.01);
    }
  }
}

TEST(SegmentSkimmer, EachStationIsReadOnceAtItsOffsetEitherSideOfTheCentre) {
  const double rate = 48000, seconds = 24;
  const struct {
    std::string text;
    double wpm, offset;
  } stations[] = {{"cq cq de k1abc k1abc k", 20, 5300}, {"cq test dl1xyz dl1xyz", 25, -8700},
                  {"vvv vvv de g4zpx", 22, 3010},  // 3010: beside the edge of two channels' own bands
                  {"test ea5/ok1frj", 24, -3000}};  // -3000: on that edge, its peak on a bin of both
  std::vector<std::complex<float>> band(static_cast<std::size_t>(seconds * rate));
  for (const auto& station : stations) {
    const auto pairs = keyedPairs(station.text, station.wpm, rate, station.offset, 0.2, seconds);
    for (std::size_t n = 0; n < band.size(); ++n) band[n] += pairs[n];
  }
  std::mt19937 random(3);
  std::normal_distribution<float> noise(0, 0.002f);
  // Noise of σ 0.002 per component is far below the stations' level of 0.2.
  for (std::complex<float>& pair : band) pair += std::complex<float>(noise(random), noise(random));
  SegmentSkimmer skimmer(rate);
  std::vector<ChannelSymbol> heard;
  std::vector<std::size_t> closed;
  std::map<std::size_t, double> frequencies;
  // Blocks of 4800 pairs are a tenth of a second; frequencies are recorded after every push, so
  // each channel id keeps the last frequency it had while listed, even once it has closed.
  for (std::size_t at = 0; at < band.size(); at += 4800) {
    skimmer.push(std::span(band).subspan(at, std::min<std::size_t>(4800, band.size() - at)), heard, closed);
    for (const ChannelState& state : skimmer.channels()) frequencies[state.id] = state.frequency;
  }
  skimmer.finish(heard);
  std::map<std::size_t, std::string> codes;
  for (const ChannelSymbol& symbol : heard) codes[symbol.channel] += symbol.symbol.symbol;
  // Exactly four channel ids heard symbols: one per station, none split or duplicated.
  ASSERT_EQ(codes.size(), 4u);
  for (const auto& station : stations) {
    std::size_t found = 0;
    for (const auto& [id, code] : codes)
      if (std::abs(frequencies[id] - station.offset) < 15) {
        ++found;
        EXPECT_EQ(code, codeOf(station.text, station.wpm)) << station.offset;
      }
    EXPECT_EQ(found, 1u) << station.offset;
  }
}

}  // namespace
