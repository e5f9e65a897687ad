#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "keyer.hpp"
#include "skimmer.hpp"
#include "spectrogram.hpp"
#include "station_trace.hpp"
#include "waterfall_picture.hpp"

namespace {

// The strongest bin of a column.
std::size_t peakBin(const Spectrogram& spectrogram, std::size_t column) {
  std::size_t best = 0;
  for (std::size_t k = 1; k < spectrogram.bins(); ++k)
    if (spectrogram.power(column, k) > spectrogram.power(column, best)) best = k;
  return best;
}

std::uint32_t bigEndian(const std::string& bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i) value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

// A tone rising from 500 Hz by 10 Hz a second, pushed in uneven blocks.
std::vector<float> risingTone(double rate, double seconds) {
  std::vector<float> samples(static_cast<std::size_t>(rate * seconds));
  double phase = 0;
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const double t = static_cast<double>(i) / rate;
    phase += 2 * std::numbers::pi * (500 + 10 * t) / rate;
    samples[i] = static_cast<float>(0.5 * std::sin(phase));
  }
  return samples;
}

void pushUnevenly(Spectrogram& spectrogram, const std::vector<float>& samples) {
  for (std::size_t at = 0, size = 1; at < samples.size(); at += size, size = size * 7 % 3001 + 1)
    spectrogram.push(std::span(samples).subspan(at, std::min(size, samples.size() - at)));
}

}  // namespace

// However long the sound, the columns stay under kMostColumns, each then
// standing for more time, and every column still shows the tone where it
// was at its time.
TEST(Spectrogram, StaysBoundedAndFollowsTheTone) {
  const double rate = 8000;
  const std::vector<float> samples = risingTone(rate, 150);
  Spectrogram spectrogram(rate);
  pushUnevenly(spectrogram, samples);
  ASSERT_GT(spectrogram.columns(), kMostColumns / 4);
  EXPECT_LT(spectrogram.columns(), kMostColumns);
  EXPECT_NEAR(static_cast<double>(spectrogram.columns()) * spectrogram.columnSeconds(), 150, 1);
  EXPECT_NEAR(spectrogram.binHz(0), 100, spectrogram.binWidthHz());
  EXPECT_NEAR(spectrogram.binHz(spectrogram.bins() - 1), 4000, spectrogram.binWidthHz());
  for (std::size_t c = 0; c < spectrogram.columns(); c += 97) {
    const double middle = spectrogram.firstColumnSeconds() + (static_cast<double>(c) + 0.5) * spectrogram.columnSeconds();
    EXPECT_NEAR(spectrogram.binHz(peakBin(spectrogram, c)), 500 + 10 * middle, spectrogram.binWidthHz()) << c;
  }
}

TEST(Spectrogram, LowRatesKeepOnlyTheirBand) {
  Spectrogram narrow(1000);
  narrow.push(risingTone(1000, 2));
  EXPECT_LE(narrow.binHz(narrow.bins() - 1), 500);
  Spectrogram none(150);
  none.push(std::vector<float>(1000, 0.1f));
  EXPECT_EQ(none.bins(), 0u);
  EXPECT_FALSE(drawWaterfall(none, {}).error.empty());
  EXPECT_FALSE(drawWaterfall(Spectrogram(8000), {}).error.empty());
}

// A station's trace: its marks where the keyer put them, its copy's pieces
// at their first marks, and a PNG of the spectrogram's size with the
// margins around it.
TEST(Waterfall, TracesAStationAndDrawsItsPicture) {
  KeyerSettings settings;
  settings.wordsPerMinute = 22;
  settings.frequency = 650;
  settings.snrDecibels = 15;
  const Keyed keyed = keyText("cq de k1abc", settings);
  Skimmer skimmer(settings.rate);
  Spectrogram spectrogram(settings.rate);
  skimmer.survey(keyed.samples);
  spectrogram.push(keyed.samples);
  skimmer.listen(keyed.samples);
  const std::vector<Station> stations = skimmer.stations();
  ASSERT_EQ(stations.size(), 1u);
  const Trace trace = traceOf(stations[0], skimmer.keyingUnitSeconds(), nullptr);
  ASSERT_EQ(trace.marks.size(), keyed.markStarts.size());
  for (std::size_t i = 0; i < trace.marks.size(); ++i) {
    EXPECT_NEAR(trace.marks[i].from, keyed.markStarts[i], 0.015) << i;
    EXPECT_NEAR(trace.marks[i].to - trace.marks[i].from, keyed.markLengths[i], 0.015) << i;
  }
  std::string copy;
  for (const Trace::Text& piece : trace.copy) copy += piece.text;
  EXPECT_EQ(copy, "CQ DE K1ABC");
  ASSERT_EQ(trace.copy.size(), 9u);
  EXPECT_EQ(trace.copy[2].text, " D");
  EXPECT_NEAR(trace.copy[2].seconds, trace.marks[8].from, 1e-9);  // c, q: four marks each

  const Picture picture = drawWaterfall(spectrogram, {trace});
  ASSERT_TRUE(picture.error.empty()) << picture.error;
  ASSERT_GT(picture.png.size(), 24u);
  EXPECT_EQ(picture.png.substr(1, 3), "PNG");
  EXPECT_EQ(picture.png.substr(12, 4), "IHDR");
  EXPECT_GT(bigEndian(picture.png, 16), spectrogram.columns());
  EXPECT_LT(bigEndian(picture.png, 16), spectrogram.columns() + 100);
  EXPECT_GT(bigEndian(picture.png, 20), spectrogram.bins() * kPixelsPerBin);
  EXPECT_LT(bigEndian(picture.png, 20), spectrogram.bins() * kPixelsPerBin + 100);
}
