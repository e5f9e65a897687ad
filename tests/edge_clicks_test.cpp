#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <string>
#include <vector>

#include "channels.hpp"
#include "edge_clicks.hpp"
#include "keyer.hpp"

namespace {

constexpr double kRate = 8000;

// `samples` mixed down at `frequencyHz` and through a ChannelFilter of
// `taps`: one sum a millisecond, aligned with the sound.
std::vector<std::complex<float>> channelOf(const std::vector<float>& samples, double frequencyHz,
                                           const std::vector<double>& taps) {
  ChannelMixer mixer(frequencyHz, kRate, 8);
  ChannelFilter filter(taps);
  std::vector<std::complex<float>> sums;
  std::complex<float> sum, out;
  for (const float sample : samples)
    if (mixer.push(sample, sum) && filter.push(sum, out)) sums.push_back(out);
  for (const std::complex<float> rest : filter.finish()) sums.push_back(rest);
  return sums;
}

Keyed keyed(const std::string& text, double frequencyHz, double wpm) {
  KeyerSettings settings;
  settings.frequency = frequencyHz;
  settings.wordsPerMinute = wpm;
  return keyText(text, settings);
}

std::vector<MarkSpan> marksOf(const Keyed& keyed) {
  std::vector<MarkSpan> marks;
  for (std::size_t i = 0; i < keyed.markStarts.size(); ++i)
    marks.push_back({1000 * keyed.markStarts[i], 1000 * (keyed.markStarts[i] + keyed.markLengths[i])});
  return marks;
}

double peakPower(const std::vector<std::complex<float>>& sums) {
  double top = 0;
  for (const auto& sum : sums) top = std::max(top, static_cast<double>(std::norm(sum)));
  return top;
}

double decibels(double ratio) { return 10 * std::log10(ratio); }

}  // namespace

// A station keyed with shaped edges (5 ms) 60-75 Hz from a channel clicks
// into it over 10 dB under its own tone, through the sharper low-pass; its
// clicks taken out (their shape that of a step's, its edges read off its
// own channel by keyedToneOf), what is left is 15 dB weaker still (19
// measured).
TEST(EdgeClicks, AStrongerStationsClicksAreTakenOutOfItsNeighbour) {
  const std::vector<double> taps = channelFilterTaps(kSelectiveFilterTaps, kSelectiveCutoffHz);
  for (const double offsetHz : {60.0, -66.0, 75.0}) {
    SCOPED_TRACE(offsetHz);
    const Keyed strong = keyed("cq de k1abc k", 600 + offsetHz, 27);
    const std::vector<std::complex<float>> own = channelOf(strong.samples, 600 + offsetHz, taps);
    std::vector<std::complex<float>> leak = channelOf(strong.samples, 600, taps);
    const double tone = peakPower(own), before = peakPower(leak);
    EXPECT_LT(decibels(before / tone), -10);
    const KeyedTone heard = keyedToneOf(own, 600 + offsetHz, 0, marksOf(strong));
    ASSERT_EQ(heard.marks.size(), strong.markStarts.size());
    cancelEdgeClicks(leak, 600, heard, taps);
    EXPECT_LT(decibels(peakPower(leak) / before), -15);
  }
}

// The neighbour's own keying stays: a station 15 dB under the stronger one
// 60 Hz away, as loud as the stronger one's clicks, keeps its marks' power
// within 1 dB once they are taken out (0.2 measured), and differs from
// itself alone by 11 dB less than before (13.1 measured; 9.8 with each
// click fitted alone, without the constant that takes the neighbour's
// mark under it).
TEST(EdgeClicks, TheNeighboursOwnToneStays) {
  const std::vector<double> taps = channelFilterTaps(kSelectiveFilterTaps, kSelectiveCutoffHz);
  const Keyed strong = keyed("cq de k1abc k", 660, 27);
  const Keyed weak = keyed("ur 5nn tu", 600, 22);
  std::vector<float> band(std::max(strong.samples.size(), weak.samples.size()), 0.0f);
  for (std::size_t i = 0; i < strong.samples.size(); ++i) band[i] += strong.samples[i];
  for (std::size_t i = 0; i < weak.samples.size(); ++i) band[i] += 0.178f * weak.samples[i];
  std::vector<float> weakAlone(band.size(), 0.0f);
  for (std::size_t i = 0; i < weak.samples.size(); ++i) weakAlone[i] = 0.178f * weak.samples[i];
  const KeyedTone heard = keyedToneOf(channelOf(band, 660, taps), 660, 0, marksOf(strong));
  std::vector<std::complex<float>> read = channelOf(band, 600, taps);
  const std::vector<std::complex<float>> uncancelled = read;
  cancelEdgeClicks(read, 600, heard, taps);
  const std::vector<std::complex<float>> alone = channelOf(weakAlone, 600, taps);
  ASSERT_EQ(read.size(), alone.size());
  double markPower = 0, aloneMarkPower = 0, differenceBefore = 0, differenceAfter = 0;
  for (std::size_t t = 0; t < read.size(); ++t) {
    differenceBefore += std::norm(uncancelled[t] - alone[t]);
    differenceAfter += std::norm(read[t] - alone[t]);
    const double at = static_cast<double>(t) / 1000;
    for (std::size_t i = 0; i < weak.markStarts.size(); ++i)
      if (at >= weak.markStarts[i] + 0.01 && at < weak.markStarts[i] + weak.markLengths[i] - 0.01) {
        markPower += std::norm(read[t]);
        aloneMarkPower += std::norm(alone[t]);
      }
  }
  EXPECT_NEAR(decibels(markPower / aloneMarkPower), 0, 1);
  EXPECT_LT(decibels(differenceAfter / differenceBefore), -11);
}
