#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "keyer.hpp"
#include "skimmer.hpp"
#include "band_traces.hpp"
#include "iq_signals.hpp"
#include "segment_spectrogram.hpp"
#include "sound_spectrogram.hpp"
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

template <class Pushed, class Sample>
void pushUnevenly(Pushed& spectrogram, const std::vector<Sample>& samples) {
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
  SoundSpectrogram sound(rate);
  pushUnevenly(sound, samples);
  const Spectrogram& spectrogram = sound.spectrogram();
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
  SoundSpectrogram narrow(1000);
  narrow.push(risingTone(1000, 2));
  EXPECT_LE(narrow.spectrogram().binHz(narrow.spectrogram().bins() - 1), 500);
  SoundSpectrogram none(150);
  none.push(std::vector<float>(1000, 0.1f));
  EXPECT_EQ(none.spectrogram().bins(), 0u);
  EXPECT_FALSE(drawWaterfall(none.spectrogram(), {}).error.empty());
  EXPECT_FALSE(drawWaterfall(SoundSpectrogram(8000).spectrogram(), {}).error.empty());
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
  SoundSpectrogram sound(settings.rate);
  const Spectrogram& spectrogram = sound.spectrogram();
  skimmer.survey(keyed.samples);
  sound.push(keyed.samples);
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

// A segment's spectrogram spans the whole segment, its lowest row at
// -rate/2, in at most kMostSegmentRows rows; each column shows two stations
// either side of the centre in their own rows while they key.
TEST(SegmentSpectrogram, SpansTheSegmentAndShowsEachStationInItsRow) {
  for (const double rate : {48000.0, 192000.0}) {
    SCOPED_TRACE(rate);
    std::vector<std::complex<float>> pairs = keyedPairs("tttt", 12, rate, -9000, 0.5, 3, 0.2);
    const std::vector<std::complex<float>> other = keyedPairs("tttt", 12, rate, 5300, 0.5, 3, 0.2);
    for (std::size_t n = 0; n < pairs.size(); ++n) pairs[n] += other[n];
    SegmentSpectrogram segment(rate);
    pushUnevenly(segment, pairs);
    const Spectrogram& spectrogram = segment.spectrogram();
    EXPECT_LE(spectrogram.bins(), kMostSegmentRows);
    EXPECT_NEAR(spectrogram.binHz(0), -rate / 2, spectrogram.binWidthHz());
    EXPECT_NEAR(spectrogram.binHz(spectrogram.bins() - 1), rate / 2, spectrogram.binWidthHz());
    EXPECT_LE(spectrogram.binWidthHz(), 100);
    EXPECT_EQ(spectrogram.pixelsPerBin(), 1);
    EXPECT_NEAR(static_cast<double>(spectrogram.columns()) * spectrogram.columnSeconds(), 3, 0.05);
    // The first dash lasts 0.2 to 0.5 s (a dot of 0.1 s at 12 wpm).
    const auto column = static_cast<std::size_t>((0.35 - spectrogram.firstColumnSeconds()) / spectrogram.columnSeconds());
    const auto rowOf = [&](double hz) {
      return static_cast<std::size_t>(std::lround((hz - spectrogram.binHz(0)) / spectrogram.binWidthHz()));
    };
    std::vector<std::size_t> rows(spectrogram.bins());
    for (std::size_t k = 0; k < rows.size(); ++k) rows[k] = k;
    std::partial_sort(rows.begin(), rows.begin() + 2, rows.end(), [&](std::size_t a, std::size_t b) {
      return spectrogram.power(column, a) > spectrogram.power(column, b);
    });
    const std::size_t low = std::min(rows[0], rows[1]), high = std::max(rows[0], rows[1]);
    EXPECT_NEAR(static_cast<double>(low), static_cast<double>(rowOf(-9000)), 1);
    EXPECT_NEAR(static_cast<double>(high), static_cast<double>(rowOf(5300)), 1);
  }
}

// A band's traces as its channels give symbols: each channel's marks in
// seconds, its copy at its first marks, at the frequency its channel had,
// kept after the channel closes.
TEST(BandTraces, KeepsEachChannelsMarksAndCopy) {
  const auto symbol = [](std::size_t channel, char mark, std::size_t startMs, std::size_t endMs, bool wordGap) {
    // The costs of no gap, a letter gap and a word gap: sure of the one meant.
    const GapEvidence::Costs gap = wordGap ? GapEvidence::Costs{20, 20, 0} : GapEvidence::Costs{20, 0, 20};
    return ChannelSymbol{channel, HeardSymbol{mark, mark == '-' ? 1.0f : 0.0f, gap, startMs, endMs}};
  };
  BandTraces traces;
  // Channel 3 sends "E T" (".", word gap, "-"); channel 7 "T" and then closes.
  traces.add({symbol(3, '.', 1000, 1060, false), symbol(7, '-', 1200, 1380, false)},
             {ChannelState{3, 700, 60, 20, 10, 0, 0, true}, ChannelState{7, 1500, 60, 20, 10, 0, 0, true}});
  traces.add({symbol(3, '-', 1480, 1660, true)}, {ChannelState{3, 702, 60, 20, 10, 0, 0, true}});
  const std::vector<Trace> drawn = traces.traces(0.001, nullptr);
  ASSERT_EQ(drawn.size(), 2u);
  EXPECT_EQ(drawn[0].frequency, 702);
  ASSERT_EQ(drawn[0].marks.size(), 2u);
  EXPECT_DOUBLE_EQ(drawn[0].marks[1].from, 1.48);
  EXPECT_DOUBLE_EQ(drawn[0].marks[1].to, 1.66);
  std::string copy;
  for (const Trace::Text& piece : drawn[0].copy) copy += piece.text;
  EXPECT_EQ(copy, "E T");
  EXPECT_EQ(drawn[1].frequency, 1500);
  ASSERT_EQ(drawn[1].copy.size(), 1u);
  EXPECT_EQ(drawn[1].copy[0].text, "T");
  EXPECT_DOUBLE_EQ(drawn[1].copy[0].seconds, 1.2);
}
