#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <random>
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

// The channel's answer to a unit step, literally: each sum the filter over
// every millisecond's share after the edge, turned by the tone.
std::vector<std::complex<float>> literalStepAnswer(const std::vector<double>& taps, double edge, double offsetHz,
                                                   std::ptrdiff_t first, std::size_t length) {
  const auto half = static_cast<std::ptrdiff_t>(taps.size() / 2);
  const double turn = 2 * std::numbers::pi * offsetHz / 1000;
  std::vector<std::complex<float>> answer(length);
  for (std::size_t i = 0; i < length; ++i) {
    const std::ptrdiff_t t = first + static_cast<std::ptrdiff_t>(i);
    std::complex<double> sum = 0;
    for (std::ptrdiff_t j = -half; j <= half; ++j) {
      const double u = static_cast<double>(t - j);
      const double after = std::clamp(u + 1 - edge, 0.0, 1.0);
      if (after > 0) sum += taps[static_cast<std::size_t>(j + half)] * after * std::polar(1.0, turn * u);
    }
    answer[i] = std::complex<float>(sum);
  }
  return answer;
}

}  // namespace

// The step answers from their prefix sums are the literal ones, for both
// low-passes, random offsets and edges (whole and fractional), and spans
// that start before, on and after the edge.
TEST(EdgeClicks, StepAnswersAreTheLiteralOnes) {
  std::mt19937 random(12);
  std::uniform_real_distribution<double> offset(-100, 100), fraction(0, 1);
  for (const std::vector<double>& taps :
       {channelFilterTaps(), channelFilterTaps(kSelectiveFilterTaps, kSelectiveCutoffHz)}) {
    for (int trial = 0; trial < 200; ++trial) {
      const double offsetHz = offset(random);
      const double edge = 200 + static_cast<double>(random() % 50) + (trial % 4 == 0 ? 0.0 : fraction(random));
      const auto first = static_cast<std::ptrdiff_t>(random() % 400) - 100;
      const std::size_t length = 1 + random() % 300;
      const StepAnswers steps(taps, offsetHz);
      const std::vector<std::complex<float>> fast = steps.answer(edge, first, length);
      const std::vector<std::complex<float>> literal = literalStepAnswer(taps, edge, offsetHz, first, length);
      ASSERT_EQ(fast.size(), literal.size());
      for (std::size_t i = 0; i < fast.size(); ++i)
        ASSERT_LT(std::abs(fast[i] - literal[i]), 1e-5) << "trial " << trial << " sum " << i;
    }
  }
}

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
