#include <gtest/gtest.h>

#include <sndfile.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <thread>

#include <cmath>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "keyer.hpp"
#include "audio_source.hpp"
#include "listener.hpp"
#include "live_listener.hpp"
#include "on_air_tokens.hpp"
#include "skimmer.hpp"
#include "live_skimmer.hpp"
#include "channels.hpp"
#include "soft_keying.hpp"
#include "copy_writer.hpp"
#include "live_copy.hpp"
#include "alphabet.hpp"
#include "recording.hpp"
#include "test_support.hpp"
#include "heard_copies.hpp"
#include "timing.hpp"
#include "tone.hpp"

namespace {

Heard hear(const Recording& recording) { return listenTo(recording.samples, recording.rate).heard; }

// Writes `frames` (interleaved, `channels` of them) at 8 kHz, 16 bits, as
// libsndfile's `format` (SF_FORMAT_WAV, ...); false when it cannot.
bool writeSound(const std::string& path, int format, int channels, const std::vector<float>& frames) {
  SF_INFO info{};
  info.samplerate = 8000;
  info.channels = channels;
  info.format = format | SF_FORMAT_PCM_16;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  if (file == nullptr) return false;
  sf_writef_float(file, frames.data(), static_cast<sf_count_t>(frames.size()) / channels);
  return sf_close(file) == 0;
}

std::string codeOfText(const std::string& text) {
  std::string code;
  for (char letter : text)
    if (letter != ' ') appendWordCode(std::string(1, letter), code);
  return code;
}

struct Case {
  double rate, wordsPerMinute, frequency, letterGap, wordGap, jitter, snr;
};

class KeyedRecordings : public ::testing::TestWithParam<Case> {};

Keyed keyedAs(const Case& made, const std::string& text) {
  KeyerSettings settings;
  settings.rate = made.rate;
  settings.wordsPerMinute = made.wordsPerMinute;
  settings.frequency = made.frequency;
  settings.letterGap = made.letterGap;
  settings.wordGap = made.wordGap;
  settings.jitter = made.jitter;
  settings.snrDecibels = made.snr;
  settings.seed = 11;
  return keyText(text, settings);
}

// The tone, the speed and every mark come out as the keyer made them.
TEST_P(KeyedRecordings, ToneSpeedAndSymbolsAreTheKeyersOwn) {
  const Case& made = GetParam();
  const std::string text = "the quick brown fox jumps over the lazy dog";
  const Keyed keyed = keyedAs(made, text);
  const Recording recording{keyed.samples, made.rate};

  const std::optional<Tone> tone = findTone(recording);
  ASSERT_TRUE(tone.has_value());
  EXPECT_NEAR(tone->frequency, made.frequency, 5.0);
  const Heard heard = hear(recording);
  EXPECT_EQ(heard.morse, codeOfText(text));
  EXPECT_NEAR(heard.dotSeconds, keyed.dotSeconds, 0.1 * keyed.dotSeconds);
  EXPECT_NEAR(heard.wordsPerMinute(), made.wordsPerMinute, 0.1 * made.wordsPerMinute);
  ASSERT_EQ(heard.gapCosts.size() + 1, heard.morse.size());
}

// Read as the sound comes, in blocks of any size, the recording gives the
// same symbols; where the spacing is standard, the copy written from them
// is the text.
TEST_P(KeyedRecordings, ReadAsTheSoundComesTheSymbolsAreTheSame) {
  const Case& made = GetParam();
  const std::string text = "the quick brown fox jumps over the lazy dog";
  const Keyed keyed = keyedAs(made, text);
  LiveListener live(made.rate, liveListenSettings());
  std::vector<HeardSymbol> heard;
  std::mt19937 rng(7);
  for (std::size_t at = 0; at < keyed.samples.size();) {
    const std::size_t block = std::min<std::size_t>(1 + rng() % 3000, keyed.samples.size() - at);
    live.push(std::span<const float>(keyed.samples).subspan(at, block), heard);
    at += block;
  }
  live.finish(heard);
  std::string morse;
  for (const HeardSymbol& symbol : heard) morse.push_back(symbol.symbol);
  EXPECT_EQ(morse, codeOfText(text));
  if (made.letterGap == 3 && made.wordGap == 7) {
    CopyWriter copy(Alphabet::international(), nullptr);
    std::string written;
    for (const HeardSymbol& symbol : heard) written += copy.push(symbol.symbol, symbol.gapBefore);
    written += copy.finish();
    EXPECT_EQ(written, "THE QUICK BROWN FOX JUMPS OVER THE LAZY DOG");
  }
}

// The whole recording pushed in blocks of random sizes is heard as pushed
// at once: every mark, every gap's costs.
TEST_P(KeyedRecordings, BlocksOfAnySizeAreHeardAsTheWhole) {
  const Case& made = GetParam();
  const Keyed keyed = keyedAs(made, "cq de k1abc");
  const Heard whole = listenTo(keyed.samples, made.rate).heard;
  Listener listener(made.rate);
  std::mt19937 rng(38);
  for (std::size_t at = 0; at < keyed.samples.size();) {
    const std::size_t block = std::min<std::size_t>(1 + rng() % 5000, keyed.samples.size() - at);
    listener.push(std::span<const float>(keyed.samples).subspan(at, block));
    at += block;
  }
  const Heard pieces = listener.finish().heard;
  EXPECT_EQ(pieces.morse, whole.morse);
  EXPECT_EQ(pieces.gapCosts, whole.gapCosts);
  EXPECT_EQ(pieces.dashProbability, whole.dashProbability);
}

// Digital silence before a noisy station (a squelched receiver, a capture
// started before it keys) changes nothing: of whole milliseconds, the
// whole file and the live copy hear every mark and gap's cost as without
// it, the live marks that much later; of a part of one, the same symbols.
TEST(Listening, SilenceBeforeTheSoundChangesNothing) {
  Case made{8000, 20, 700, 3, 7, 0.05, 8};
  const Keyed keyed = keyedAs(made, "cq de hlox qsl ur qrm");
  const auto live = [&](const std::vector<float>& samples) {
    LiveListener listener(made.rate, liveListenSettings());
    std::vector<HeardSymbol> heard;
    for (std::size_t at = 0; at < samples.size(); at += 800)
      listener.push(std::span<const float>(samples).subspan(at, std::min<std::size_t>(800, samples.size() - at)), heard);
    listener.finish(heard);
    return heard;
  };
  const Heard whole = listenTo(keyed.samples, made.rate).heard;
  const std::vector<HeardSymbol> asItCame = live(keyed.samples);
  ASSERT_EQ(whole.morse, codeOfText("cq de hlox qsl ur qrm"));
  for (const double silenceMs : {1500.0, 2000.0, 60000.0, 1234.5}) {
    SCOPED_TRACE(silenceMs);
    std::vector<float> samples(static_cast<std::size_t>(silenceMs * 8), 0.0f);
    samples.insert(samples.end(), keyed.samples.begin(), keyed.samples.end());
    const Heard after = listenTo(samples, made.rate).heard;
    const std::vector<HeardSymbol> liveAfter = live(samples);
    EXPECT_EQ(after.morse, whole.morse);
    ASSERT_EQ(liveAfter.size(), asItCame.size());
    const bool wholeMs = silenceMs == std::floor(silenceMs);
    for (std::size_t i = 0; i < liveAfter.size(); ++i) {
      EXPECT_EQ(liveAfter[i].symbol, asItCame[i].symbol);
      if (!wholeMs) continue;
      EXPECT_EQ(liveAfter[i].startMs, asItCame[i].startMs + static_cast<std::size_t>(silenceMs));
      EXPECT_EQ(liveAfter[i].dashProbability, asItCame[i].dashProbability);
    }
    if (!wholeMs) continue;
    EXPECT_EQ(after.gapCosts, whole.gapCosts);
    EXPECT_EQ(after.dashProbability, whole.dashProbability);
  }
}

const double kClean = std::numeric_limits<double>::infinity();
INSTANTIATE_TEST_SUITE_P(
    Listening, KeyedRecordings,
    ::testing::Values(Case{8000, 20, 700, 3, 7, 0, kClean}, Case{4000, 15, 500, 3, 7, 0, kClean},
                      Case{44100, 35, 900, 3, 7, 0, kClean}, Case{11025, 25, 620, 3, 7, 0.1, 10},
                      Case{8000, 30, 850, 1.2, 2, 0.15, 10}, Case{8000, 18, 550, 1.0, 1.5, 0.2, 6}));

// A clear signal's first character is written within 2.5 s of its letter
// gap (3.4 s when the sender waited for 16 marks): the copy writes it once
// the next character's first mark is given, and the sender is learnt from
// the first marks when they are plain.
TEST(LiveListening, AClearFirstCharacterComesSoonAfterItsGap) {
  for (const double snr : {kClean, 10.0}) {
    SCOPED_TRACE(snr);
    Case made{8000, 20, 700, 3, 7, 0, snr};
    const Keyed keyed = keyedAs(made, "k1abc de w1aw");
    const double firstGapEnd = keyed.markStarts[2] + keyed.markLengths[2] + 3 * keyed.dotSeconds;
    LiveListener live(made.rate, liveListenSettings());
    std::vector<HeardSymbol> heard;
    const std::size_t block = 160;  // 20 ms
    double written = -1;
    for (std::size_t at = 0; at < keyed.samples.size() && written < 0; at += block) {
      live.push(std::span<const float>(keyed.samples).subspan(at, std::min(block, keyed.samples.size() - at)), heard);
      if (heard.size() > 3) written = static_cast<double>(at + block) / made.rate;
    }
    ASSERT_GT(written, 0);
    EXPECT_EQ(std::string(1, heard[0].symbol) + heard[1].symbol + heard[2].symbol + heard[3].symbol, "-.-.");
    EXPECT_LE(written - firstGapEnd, 2.5);
  }
}

// Read live, a sender's own spacing decides where its words
// end. Extra letter spacing (letter gaps of six dots, words of fourteen)
// keeps each word whole once it is learnt, and a light keyer's spaces inside letters (1.4
// dots, its marks 0.9) keep each letter whole: before, the quiet of five
// dots ended a word at every letter gap of the first, and the spacing
// learnt with the gap inside a letter held to a dot read each element of
// the second as its own letter.
// (Its first seconds cannot tell six dots between letters from six between
// words: the first words may still come apart.)
TEST(LiveListening, TheSendersOwnSpacingEndsItsWords) {
  const std::string text = "cq cq cq de k1abc k1abc pse k";
  Case made{8000, 20, 700, 6, 14, 0, 10};
  const std::string copy = liveCopyOf(keyedAs(made, text).samples, made.rate);
  const std::string rest = " DE K1ABC K1ABC PSE K";
  ASSERT_GE(copy.size(), rest.size()) << copy;
  EXPECT_EQ(copy.substr(copy.size() - rest.size()), rest) << copy;
}


// A keying of `text` as a keyer times it (lengths in dots; the spaces
// inside letters longer and shorter by `swing` in turn, as noise reads
// them), read by readKeying and written as the live copy writes it.
struct KeyerTiming {
  const char* why;
  const char* text;
  double dot, dash, inside, betweenLetters, betweenWords;
  const char* copy;
  double swing = 0;
};

class KeyerTimings : public ::testing::TestWithParam<KeyerTiming> {};

TEST_P(KeyerTimings, AreReadAsTheSenderSpacedThem) {
  const KeyerTiming& timing = GetParam();
  const std::string text = timing.text;
  constexpr double kDot = 60;
  Keying keying;
  keying.start = 500;
  bool first = true;
  double swing = timing.swing;
  for (std::size_t at = 0; at <= text.size();) {
    const std::size_t end = std::min(text.find(' ', at), text.size());
    for (std::size_t c = at; c < end; ++c) {
      std::string code;
      appendWordCode(std::string(1, text[c]), code);
      for (std::size_t e = 0; e < code.size(); ++e) {
        if (e > 0) swing = -swing;
        const double inside = timing.inside * (1 + swing);
        if (!first) keying.lengths.push_back(kDot * (e > 0 ? inside : c > at ? timing.betweenLetters : timing.betweenWords));
        keying.lengths.push_back(kDot * (code[e] == '-' ? timing.dash : timing.dot));
        first = false;
      }
    }
    at = end + 1;
  }
  EXPECT_EQ(copyOf(readKeying(keying)), timing.copy) << timing.why;
}

INSTANTIATE_TEST_SUITE_P(
    Timing, KeyerTimings,
    ::testing::Values(
        KeyerTiming{"a light keyer (cw -k 45): its spaces inside letters are no gaps", "ua nzs de ve qud qsl ur pse qrs",
                    0.9, 2.9, 1.4, 3.5, 8, "UA NZS DE VE QUD QSL UR PSE QRS"},
        KeyerTiming{"stretched letter gaps (cw -g 3) in a long call alone are no word gaps", "vejsqrpxk", 1, 3, 1.15, 6,
                    10, "VEJSQRPXK", 0.2},
        KeyerTiming{"stretched letter gaps beside word gaps", "cq cq de vejs vejs k", 1, 3, 1.15, 6, 10,
                    "CQ CQ DE VEJS VEJS K", 0.2},
        KeyerTiming{"the standard spacing", "cq cq de vejs vejs k", 1, 3, 1, 3, 7, "CQ CQ DE VEJS VEJS K"},
        KeyerTiming{"single letters beside words", "r r fb r r tnx e e", 1, 3, 1, 3, 7, "R R FB R R TNX E E"}));

// `keyed`'s marks keyed again on a tone moving evenly from `from` to `to`
// Hz across the recording (raised-cosine edges of 5 ms), over white noise
// `snr` dB under the tone in 2.4 kHz.
std::vector<float> driftingTone(const Keyed& keyed, double rate, double from, double to, double snr) {
  const std::size_t n = keyed.samples.size();
  std::vector<double> envelope(n, 0.0);
  constexpr double kEdge = 0.005;
  for (std::size_t m = 0; m < keyed.markStarts.size(); ++m) {
    const double start = keyed.markStarts[m], end = start + keyed.markLengths[m];
    for (auto i = static_cast<std::size_t>(start * rate); i < std::min(n, static_cast<std::size_t>(end * rate)); ++i) {
      const double t = static_cast<double>(i) / rate, edge = std::min({t - start, end - t, kEdge}) / kEdge;
      envelope[i] = 0.5 * (1 - std::cos(std::numbers::pi * std::clamp(edge, 0.0, 1.0)));
    }
  }
  constexpr double kLevel = 0.25;
  const double sigma = std::sqrt(0.5 * kLevel * kLevel / (std::pow(10, snr / 10) * 2400 / (rate / 2)));
  std::mt19937 random(5);
  std::normal_distribution<double> noise(0, sigma);
  std::vector<float> samples(n);
  double phase = 0;
  for (std::size_t i = 0; i < n; ++i) {
    phase += 2 * std::numbers::pi * (from + (to - from) * static_cast<double>(i) / static_cast<double>(n)) / rate;
    samples[i] = static_cast<float>(kLevel * envelope[i] * std::sin(phase) + noise(random));
  }
  return samples;
}

// A tone drifting 100 Hz across a short line, 10 dB over the noise, is
// read whole, from the file and live. Before, the whole file summed the
// tone's spectra evenly over 5 s and read it 14 Hz off where the keying
// was thick on one side ("UR2K VE5NE EEN 431"); live, the tone judged
// from the seconds before trailed it by 15 Hz, and the sender learnt
// again from the window took its dots for dashes' pieces ("VE3JS/QWMM
// 0MTT MMTMOMMT").
struct DriftingLine {
  const char* text;
  const char* copy;
};

class DriftingTones : public ::testing::TestWithParam<DriftingLine> {};

TEST_P(DriftingTones, AreFollowedFromTheFileAndLive) {
  constexpr double kRate = 8000;
  KeyerSettings settings;
  settings.lead = 1.0;
  const Keyed keyed = keyText(GetParam().text, settings);
  const std::vector<float> samples = driftingTone(keyed, kRate, 950, 1050, 10);
  EXPECT_EQ(copyOf(listenTo(samples, kRate).heard), GetParam().copy) << "from the file";
  EXPECT_EQ(liveCopyOf(samples, kRate), GetParam().copy) << "live";
}

INSTANTIATE_TEST_SUITE_P(Listening, DriftingTones,
                         ::testing::Values(DriftingLine{"ur2kv 5nn 431", "UR2KV 5NN 431"},
                                           DriftingLine{"ve3js/qrp 5nn 041", "VE3JS/QRP 5NN 041"},
                                           DriftingLine{"cq cq de k1abc k1abc pse k", "CQ CQ DE K1ABC K1ABC PSE K"}));

// A stream minutes long keeps only the window's sums, and every symbol
// comes out once, in order, each after the one before.
TEST(LiveListening, MemoryStaysWithinTheWindow) {
  KeyerSettings settings;
  settings.rate = 4000;
  settings.wordsPerMinute = 25;
  settings.snrDecibels = 15;
  std::string text;
  for (int i = 0; i < 12; ++i) text += "cq cq de kabc kabc k ";
  const Keyed keyed = keyText(text, settings);
  LiveListener live(settings.rate, liveListenSettings());
  std::vector<HeardSymbol> heard;
  std::size_t mostKept = 0;
  for (std::size_t at = 0; at < keyed.samples.size(); at += 500) {
    live.push(std::span<const float>(keyed.samples).subspan(at, std::min<std::size_t>(500, keyed.samples.size() - at)),
              heard);
    mostKept = std::max(mostKept, live.keptMs());
  }
  live.finish(heard);
  EXPECT_GT(keyed.samples.size() / settings.rate, 100.0);
  EXPECT_LE(mostKept, LiveSettings{}.windowMs + LiveSettings{}.everyMs);
  std::string morse;
  for (std::size_t i = 0; i < heard.size(); ++i) {
    morse.push_back(heard[i].symbol);
    if (i > 0) {
      EXPECT_GT(heard[i].startMs, heard[i - 1].endMs);
    }
  }
  EXPECT_EQ(morse, codeOfText(text));
}

// Symbols between sure gaps are the character they spell; a run with a
// doubtful gap inside, or of no character, is spelled; silence ends a
// character and a word.
TEST(CopyWriter, SureGapsWriteCharactersAndSilenceEndsThem) {
  constexpr float kNo = GapEvidence::kImpossible;
  const GapEvidence::Costs none{0, kNo, kNo}, letter{kNo, 0, kNo}, word{kNo, kNo, 0}, doubt{0.7f, 0.7f, 5};
  CopyWriter copy(Alphabet::international(), nullptr);
  std::string written;
  const auto push = [&](std::string_view code, const GapEvidence::Costs& before) {
    for (std::size_t i = 0; i < code.size(); ++i) written += copy.push(code[i], i == 0 ? before : none);
  };
  push(".-.-.", letter);  // <ar>
  EXPECT_EQ(written, "");
  push(".----", word);  // 1
  EXPECT_EQ(written, "<AR>");
  written += copy.silence(1.0);
  EXPECT_EQ(written, "<AR>");
  written += copy.silence(3.0);
  EXPECT_EQ(written, "<AR> 1");
  written += copy.silence(8.0);
  push("-", word);
  push(".-", letter);
  written += copy.silence(6.0, wordEndsAfterDots(540, 60));  // a sender's word ends after 9 dots
  push("-...", letter);
  EXPECT_EQ(written, "<AR> 1 TA");
  written += copy.silence(9.0, wordEndsAfterDots(540, 60));
  push("-", word);
  push("..", doubt);  // t then i, or "-.." together
  written += copy.finish();
  EXPECT_EQ(written, "<AR> 1 TAB [-..]");
}

// Two stations 180 Hz apart, the second 10 dB under the first (and
// starting `weakStartSeconds` later), mixed into one band with a few
// seconds to spare at its end. Each brings the same noise power (the weak
// one's, 10 dB over its tone's made 10 dB weaker), so the band's noise is
// twice the strong one's own: 20 dB in 500 Hz less 3 dB is 10.2 dB in 2.4
// kHz for the strong station, 0.2 dB for the weak one.
struct TwoStations {
  static constexpr double kStrongSnrIn2400Hz = 10.2;
  static constexpr double kWeakSnrIn2400Hz = 0.2;
  static constexpr const char* kStrongText = "cq cq de kabc kabc k";
  static constexpr const char* kWeakText = "ur rst is fine name joe";
  Keyed strong, weak;
  std::vector<float> band;
  explicit TwoStations(std::size_t weakStartSeconds = 0, std::size_t spareSeconds = 0, double weakFrequency = 780) {
    KeyerSettings strongSettings;
    strongSettings.rate = 8000;
    strongSettings.wordsPerMinute = 22;
    strongSettings.frequency = 600;
    strongSettings.snrDecibels = 20;
    KeyerSettings weakSettings = strongSettings;
    weakSettings.wordsPerMinute = 28;
    weakSettings.frequency = weakFrequency;
    weakSettings.snrDecibels = 10;
    weakSettings.seed = 5;
    strong = keyText(kStrongText, strongSettings);
    weak = keyText(kWeakText, weakSettings);
    const std::size_t weakStart = weakStartSeconds * 8000;
    band.assign(std::max(strong.samples.size(), weakStart + weak.samples.size()) + spareSeconds * 8000, 0.0f);
    for (std::size_t i = 0; i < strong.samples.size(); ++i) band[i] += strong.samples[i];
    // The weak station's level against the strong one's: 10 dB under.
    for (std::size_t i = 0; i < weak.samples.size(); ++i) band[weakStart + i] += 0.316f * weak.samples[i];
  }
};

// Each of two stations found and read as sent, at its speed, from its
// first mark; nothing else is taken for a station. The same read whole and,
// as a recording too long to keep its channels' sums is, a channel window
// at a time.
TEST(Skimmer, FindsAWeakStationBesideAStrongOne) {
  const TwoStations two;
  for (const bool inWindows : {false, true}) {
    SCOPED_TRACE(inWindows ? "a window at a time" : "whole");
    Skimmer skimmer(8000, inWindows ? 1.0 : kWholeChannelSeconds);
    skimmer.survey(two.band);
    ASSERT_EQ(skimmer.readsInWindows(), inWindows);
    for (std::size_t at = 0; at < two.band.size(); at += 4096)
      skimmer.listen(std::span<const float>(two.band).subspan(at, std::min<std::size_t>(4096, two.band.size() - at)));
    const std::vector<Station> stations = skimmer.stations();
    ASSERT_EQ(stations.size(), 2u);
    EXPECT_NEAR(stations[0].frequency, 600, 10);
    EXPECT_EQ(stations[0].heard.morse, codeOfText(TwoStations::kStrongText));
    EXPECT_NEAR(stations[1].frequency, 780, 10);
    EXPECT_EQ(stations[1].heard.morse, codeOfText(TwoStations::kWeakText));
    EXPECT_NEAR(stations[0].snrDecibels, TwoStations::kStrongSnrIn2400Hz, 1.0);
    EXPECT_NEAR(stations[1].snrDecibels, TwoStations::kWeakSnrIn2400Hz, 1.0);
    EXPECT_EQ(stations[0].keying.marks(), stations[0].heard.morse.size());
    EXPECT_NEAR(stations[0].heard.wordsPerMinute(), 22, 1.5);
    EXPECT_NEAR(stations[1].heard.wordsPerMinute(), 28, 1.5);
    EXPECT_NEAR(stations[0].firstSeconds, two.strong.markStarts.front(), 0.02);
  }
}

// A recording read a window at a time whose stations fall silent for
// minutes of noise: each is still found and read as sent, to its last
// character, at its own speed, not at the speed its channel's latest
// windows of noise read.
TEST(Skimmer, AStationFollowedByLongNoiseIsReadWholeAtItsSpeedAWindowAtATime) {
  constexpr std::size_t kNoiseSeconds = 100;
  TwoStations two(0, kNoiseSeconds);
  // As loud as the two stations' own noise together.
  std::mt19937 random(21);
  std::normal_distribution<float> noise(0.0f, 0.14f);
  for (std::size_t i = two.band.size() - kNoiseSeconds * 8000; i < two.band.size(); ++i) two.band[i] += noise(random);
  Skimmer skimmer(8000, 1.0);
  skimmer.survey(two.band);
  ASSERT_TRUE(skimmer.readsInWindows());
  for (std::size_t at = 0; at < two.band.size(); at += 4096)
    skimmer.listen(std::span<const float>(two.band).subspan(at, std::min<std::size_t>(4096, two.band.size() - at)));
  const std::vector<Station> stations = skimmer.stations();
  ASSERT_EQ(stations.size(), 2u);
  EXPECT_EQ(stations[0].heard.morse, codeOfText(TwoStations::kStrongText));
  EXPECT_EQ(stations[1].heard.morse, codeOfText(TwoStations::kWeakText));
  EXPECT_NEAR(stations[0].heard.wordsPerMinute(), 22, 1.5);
  EXPECT_NEAR(stations[1].heard.wordsPerMinute(), 28, 1.5);
}

// The weaker of two stations 10 dB apart is read as sent however close it
// lies to the stronger, down to 60 Hz (read through the sharper low-pass,
// the stronger one's key clicks taken out); at 100 Hz the channel's low-pass lets a
// third of the stronger one's sidebands through: its noise is measured
// as the low-pass leaves it (read as white noise's, it came out 12 dB low
// and the station read as dashes), and each channel is turned to its
// station's tone (its spectrum bin puts the strong one 6 Hz off).
// The same holds for a recording read a window at a time and for a band
// read as it comes. The weaker's SNR is read within 2 dB of its level from
// the sums its neighbour's clicks were taken out of (0.6 to 1.6 dB low
// measured; through the usual low-pass its neighbour's sidebands passed for
// noise).
TEST(Skimmer, ReadsTheWeakerOfAClosePair) {
  for (const double weakFrequency : {660.0, 700.0, 750.0}) {
    SCOPED_TRACE(weakFrequency);
    const TwoStations two(0, 0, weakFrequency);
    for (const bool inWindows : {false, true}) {
      SCOPED_TRACE(inWindows ? "a window at a time" : "whole");
      Skimmer skimmer(8000, inWindows ? 1.0 : kWholeChannelSeconds);
      skimmer.survey(two.band);
      skimmer.listen(two.band);
      const std::vector<Station> stations = skimmer.stations();
      ASSERT_EQ(stations.size(), 2u);
      EXPECT_EQ(stations[0].heard.morse, codeOfText(TwoStations::kStrongText));
      EXPECT_NEAR(stations[1].frequency, weakFrequency, 10);
      EXPECT_EQ(stations[1].heard.morse, codeOfText(TwoStations::kWeakText));
      EXPECT_NEAR(stations[1].snrDecibels, TwoStations::kWeakSnrIn2400Hz, 2.0);
    }
  }
}

TEST(LiveSkimmer, ReadsTheWeakerOfAClosePair) {
  for (const double weakFrequency : {660.0, 700.0}) {
    SCOPED_TRACE(weakFrequency);
    const TwoStations two(0, 0, weakFrequency);
    LiveSkimmer skimmer(8000);
    std::vector<ChannelSymbol> heard;
    std::vector<std::size_t> closed;
    for (std::size_t at = 0; at < two.band.size(); at += 4096)
      skimmer.push(std::span(two.band).subspan(at, std::min<std::size_t>(4096, two.band.size() - at)), heard, closed);
    const std::vector<ChannelState> open = skimmer.channels();
    skimmer.finish(heard);
    ASSERT_EQ(open.size(), 2u);
    EXPECT_NEAR(open[1].frequency, weakFrequency, 10);
    EXPECT_NEAR(open[1].snrDecibels, TwoStations::kWeakSnrIn2400Hz, 2.0);
    for (std::size_t c = 0; c < 2; ++c) {
      std::string code;
      for (const ChannelSymbol& symbol : heard)
        if (symbol.channel == open[c].id) code += symbol.symbol.symbol;
      EXPECT_EQ(code, codeOfText(c == 0 ? TwoStations::kStrongText : TwoStations::kWeakText)) << c;
    }
  }
}

// The share of white noise's variance that neighbouring 5 ms sums of
// low-passed noise differ by, worked out from the taps, is what such noise
// shows: measured on 400 s of it, within 3%. A single tap of 1 passes
// white noise as it is.
TEST(SoftKeying, NoiseDifferenceShareIsWhatFilteredNoiseShows) {
  EXPECT_DOUBLE_EQ(noiseDifferenceShareOf({1.0}), 1.0);
  std::mt19937 random(4);
  std::normal_distribution<float> noise(0.0f, 1.0f);
  ChannelFilter filter;
  std::vector<std::complex<float>> filtered;
  std::complex<float> out;
  for (int ms = 0; ms < 400000; ++ms)
    if (filter.push({noise(random), noise(random)}, out)) filtered.push_back(out);
  double squares = 0;
  std::size_t differences = 0;
  std::complex<double> previous = 0.0;
  for (std::size_t from = 0; from + 5 <= filtered.size(); from += 5) {
    std::complex<double> five = 0.0;
    for (std::size_t t = from; t < from + 5; ++t) five += std::complex<double>(filtered[t]);
    if (from > 0) squares += std::norm(five - previous), ++differences;
    previous = five;
  }
  // Each millisecond's σ² is 2 (the real and the imaginary part's 1 each).
  const double measured = squares / static_cast<double>(differences) / (2 * 5 * 2.0);
  EXPECT_NEAR(measured / noiseDifferenceShareOf(channelFilterTaps()), 1.0, 0.03);
}

// A keyed tone a few Hz off its channel's frequency is turned onto it; one
// further off than kChannelOffsetReachHz is turned by that much only.
TEST(Channels, CentreOnToneTurnsAToneOntoItsChannel) {
  for (const double offsetHz : {-7.0, 4.0, 40.0}) {
    SCOPED_TRACE(offsetHz);
    std::vector<std::complex<float>> sums(3000);
    for (std::size_t t = 0; t < sums.size(); ++t)
      if ((t / 120) % 2 == 0)
        sums[t] = std::polar(1.0f, static_cast<float>(2 * std::numbers::pi * offsetHz * static_cast<double>(t) / 1000));
    centreOnTone(sums);
    std::complex<double> turn = 0.0;
    for (std::size_t t = 1; t < sums.size(); ++t) turn += std::complex<double>(sums[t]) * std::conj(std::complex<double>(sums[t - 1]));
    const double leftHz = std::arg(turn) * 1000 / (2 * std::numbers::pi);
    EXPECT_NEAR(leftHz, offsetHz - std::clamp(offsetHz, -kChannelOffsetReachHz, kChannelOffsetReachHz), 0.01);
  }
}

// A peak under kLeastToneStrength on a flat floor is a weak
// station's; one as strong over the floor but in a strong station's skirt
// (its key clicks) is no station, nor is the skirt's own edge.
TEST(Channels, AWeakPeakCountsOnAFlatFloorNotInAStrongStationsSkirt) {
  const double binWidth = 16, rate = 8000;
  std::vector<double> power(250, 1.0);
  const std::size_t weak = 62, strong = 125, bump = 131;
  power[weak] = kLeastToneStrength / 1.5;
  for (std::size_t k = strong - 12; k <= strong + 12; ++k) power[k] = 5;
  power[strong] = 100;
  power[bump] = kLeastToneStrength / 1.2;
  EXPECT_EQ(peakBins(power, binWidth, rate), (std::vector<std::size_t>{weak, strong}));
}

// On a floor falling with frequency (brown noise: power as 1/f²), with
// the ups and downs of a second's spectrum, the low bins stand far over
// the band's median, and none of their chance peaks is a station's, but
// a tone on the slope is, and one beyond it. The bins within 250 Hz of
// the band's edge at 100 Hz, whose neighbourhood the edge cuts, may pass.
TEST(Channels, ASlopingFloorsUpsAndDownsAreNoPeaks) {
  const double binWidth = 16, rate = 8000;
  std::mt19937 random(12);
  std::gamma_distribution<double> second(20, 1.0 / 20);  // 20 frames summed
  std::vector<double> power(250);
  for (std::size_t k = 0; k < power.size(); ++k) {
    const double hz = std::max(50.0, static_cast<double>(k) * binWidth);
    power[k] = 1e6 / (hz * hz) * second(random);
  }
  const std::size_t onSlope = 25, beyond = 150;  // 400 Hz and 2,400 Hz
  power[onSlope] *= 8;
  power[beyond] = 8 * power[beyond - 3];
  std::vector<std::size_t> peaks = peakBins(power, binWidth, rate);
  std::erase_if(peaks, [&](std::size_t k) { return static_cast<double>(k) * binWidth < 100 + 250; });
  EXPECT_EQ(peaks, (std::vector<std::size_t>{onSlope, beyond}));
}

// Two stations read as the band comes, in blocks of random sizes: the
// strong one from the start, the weak one 10 dB under it and 180 Hz away
// from 6 s on (its channel opens only then, and reads the sound kept from
// before); each channel's symbols are its station's code, and the marks
// start where the keyer put them.
TEST(LiveSkimmer, ReadsEachStationAsTheBandComes) {
  const TwoStations two(6, 3);
  const std::vector<float>& band = two.band;
  LiveSkimmer skimmer(8000);
  std::vector<ChannelSymbol> heard;
  std::vector<std::size_t> closed;
  std::mt19937 random(9);
  for (std::size_t at = 0; at < band.size();) {
    const std::size_t size = std::min<std::size_t>(band.size() - at, 1 + random() % 900);
    skimmer.push(std::span(band).subspan(at, size), heard, closed);
    at += size;
  }
  const std::vector<ChannelState> open = skimmer.channels();
  skimmer.finish(heard);
  EXPECT_TRUE(closed.empty());
  ASSERT_EQ(open.size(), 2u);
  EXPECT_NEAR(open[0].frequency, 600, 10);
  EXPECT_NEAR(open[1].frequency, 780, 10);
  EXPECT_NEAR(open[0].wordsPerMinute, 22, 2);
  EXPECT_NEAR(open[1].wordsPerMinute, 28, 2);
  // The strong station keys its first 6 s over its own noise alone, 3 dB
  // above its level beside the weak one's.
  EXPECT_GT(open[0].snrDecibels, TwoStations::kStrongSnrIn2400Hz - 1.0);
  EXPECT_LT(open[0].snrDecibels, TwoStations::kStrongSnrIn2400Hz + 3.0 + 1.0);
  EXPECT_NEAR(open[1].snrDecibels, TwoStations::kWeakSnrIn2400Hz, 1.0);
  for (std::size_t c = 0; c < 2; ++c) {
    const Keyed& keyed = c == 0 ? two.strong : two.weak;
    const double offset = c == 0 ? 0 : 6.0;
    std::string code;
    std::vector<double> starts;
    for (const ChannelSymbol& symbol : heard)
      if (symbol.channel == open[c].id) {
        code += symbol.symbol.symbol;
        starts.push_back(static_cast<double>(symbol.symbol.startMs) * skimmer.keyingUnitSeconds());
      }
    EXPECT_EQ(code, codeOfText(c == 0 ? TwoStations::kStrongText : TwoStations::kWeakText)) << c;
    for (std::size_t i = 0; i < std::min(starts.size(), keyed.markStarts.size()); ++i)
      EXPECT_NEAR(starts[i], offset + keyed.markStarts[i], 0.015) << c << " mark " << i;
  }
}

// A station that keys and then falls silent: its channel closes once it
// has been quiet long enough, and what is kept stays bounded by the
// history and the channels' windows however long the silence lasts.
TEST(LiveSkimmer, ClosesAQuietChannelAndKeepsLittle) {
  KeyerSettings settings;
  settings.snrDecibels = 20;
  settings.lead = 36;  // seconds of hiss before and after
  const std::vector<float> stream = keyText("cq cq de kabc kabc k", settings).samples;
  LiveSkimmer skimmer(8000);
  std::vector<ChannelSymbol> heard;
  std::vector<std::size_t> closed;
  std::size_t mostKept = 0;
  for (std::size_t at = 0; at < stream.size(); at += 800) {
    skimmer.push(std::span(stream).subspan(at, std::min<std::size_t>(800, stream.size() - at)), heard, closed);
    mostKept = std::max(mostKept, skimmer.kept());
  }
  ASSERT_EQ(closed.size(), 1u);
  EXPECT_TRUE(skimmer.channels().empty());
  std::string code;
  for (const ChannelSymbol& symbol : heard) code += symbol.symbol.symbol;
  EXPECT_EQ(code, codeOfText("cq cq de kabc kabc k"));
  EXPECT_LE(mostKept, kHistorySeconds * 8000 + 8 + 2 * LiveSettings{}.windowMs);
}

TEST(OnAirTokens, CallsignShapes) {
  for (const char* call : {"k1abc", "K1ABC", "2e0xyz", "dl2xyz", "kh6o/qrp", "yo3t/m", "g7c", "ve5qud"})
    EXPECT_TRUE(hasCallsignShape(call)) << call;
  for (const char* other : {"5nn", "599", "73", "qrp", "k1", "1abc", "k1abcde", "tu", "", "k1abc/", "ab/c1d"})
    EXPECT_FALSE(hasCallsignShape(other)) << other;
}

// On standard spacing, the spaces between letters are read as gaps and
// those inside letters as none.
TEST(Listening, SpacesBetweenLettersAreGapsAndInsideThemNone) {
  KeyerSettings settings;
  const Keyed keyed = keyText("sos sos", settings);
  const Heard heard = hear({keyed.samples, settings.rate});
  ASSERT_EQ(heard.morse, "...---......---...");
  for (std::size_t space = 0; space < heard.gapCosts.size(); ++space) {
    const bool between = space == 2 || space == 5 || space == 8 || space == 11 || space == 14;
    const float none = std::exp(-heard.gapCosts[space][0]);
    if (between) EXPECT_LT(none, 0.1f) << space;
    else EXPECT_GT(none, 0.8f) << space;
  }
  EXPECT_GT(std::exp(-heard.gapCosts[8][2]), std::exp(-heard.gapCosts[8][1])) << "the word gap";
}

// Read with the code, every run of marks up to a space where a character
// ends (the space's likeliest reading) is one character's code, however
// the noise broke the marks; read without it, at this level (about -10 dB
// in 2.4 kHz) some runs are no character's code.
TEST(Listening, ReadWithTheCodeEveryRunIsACharacter) {
  const std::string line = "cq cq de k1abc k1abc pse k";
  std::size_t noCharacterWithout = 0;
  for (unsigned seed = 1; seed <= 4; ++seed) {
    KeyerSettings settings;
    settings.snrDecibels = -3;
    settings.seed = seed;
    const Keyed keyed = keyText(line, settings);
    for (const bool withCode : {true, false}) {
      ListenSettings listen;
      listen.softKeying.readWithCode = withCode;
      const Heard heard = listenTo(keyed.samples, settings.rate, listen).heard;
      ASSERT_FALSE(heard.morse.empty()) << "seed " << seed;
      std::size_t noCharacter = 0;
      std::string run;
      for (std::size_t i = 0; i < heard.morse.size(); ++i) {
        run += heard.morse[i];
        const bool ends = i + 1 == heard.morse.size() ||
                          std::min_element(heard.gapCosts[i].begin(), heard.gapCosts[i].end()) !=
                              heard.gapCosts[i].begin();
        if (!ends) continue;
        if (!Alphabet::international().characterOf(run)) ++noCharacter;
        run.clear();
      }
      if (withCode) EXPECT_EQ(noCharacter, 0u) << "seed " << seed << ": " << heard.morse;
      else noCharacterWithout += noCharacter;
    }
  }
  EXPECT_GT(noCharacterWithout, 0u);
}

// A file of two channels in another format: the first channel is heard.
TEST(Listening, ReadsTheFirstChannelOfAFlacFile) {
  TempDir dir;
  KeyerSettings settings;
  const Keyed keyed = keyText("ok", settings);
  std::vector<float> frames;
  std::mt19937 rng(1);
  std::normal_distribution<float> hiss(0.0f, 0.2f);
  for (float sample : keyed.samples) frames.insert(frames.end(), {sample, hiss(rng)});
  const std::string path = (dir.path() / "two.flac").string();
  ASSERT_TRUE(writeSound(path, SF_FORMAT_FLAC, 2, frames));

  const Recording recording = decodeRecording(readFile(path), "\"two.flac\"");
  EXPECT_EQ(recording.rate, 8000);
  ASSERT_EQ(recording.samples.size(), keyed.samples.size());
  EXPECT_NEAR(recording.samples[4000], keyed.samples[4000], 1e-3);
  EXPECT_EQ(hear(recording).morse, "----.-");
}

// A WAV, AU or FLAC stream in a pipe, read as a stream, gives its first
// samples while the writer still holds the rest back; every sample comes,
// as it would from the file.
TEST(Listening, AStreamInAPipeIsReadAsItComes) {
  TempDir dir;
  KeyerSettings settings;
  const std::vector<float> samples = keyText("cq de k1abc", settings).samples;
  for (const int format : {SF_FORMAT_WAV, SF_FORMAT_AU, SF_FORMAT_FLAC}) {
    const std::string path = (dir.path() / ("x" + std::to_string(format))).string();
    ASSERT_TRUE(writeSound(path, format, 1, samples));
    const std::string bytes = readFile(path);
    const std::string fifo = path + ".fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::atomic<bool> heardEarly = false, restSent = false;
    std::thread writer([&] {
      std::FILE* out = std::fopen(fifo.c_str(), "wb");
      const std::size_t half = bytes.size() / 2;
      std::fwrite(bytes.data(), 1, half, out);
      std::fflush(out);
      for (int wait = 0; wait < 500 && !heardEarly; ++wait) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      restSent = true;
      std::fwrite(bytes.data() + half, 1, bytes.size() - half, out);
      std::fclose(out);
    });
    AudioSource audio = AudioSource::open(fifo, "\"fifo\"", true);
    std::vector<float> all, block;
    for (audio.read(block); !block.empty(); audio.read(block)) {
      all.insert(all.end(), block.begin(), block.end());
      if (all.size() >= samples.size() / 4 && !restSent) heardEarly = true;
    }
    writer.join();
    EXPECT_TRUE(heardEarly) << format;
    ASSERT_EQ(all.size(), samples.size()) << format;
    EXPECT_NEAR(all[samples.size() / 2], samples[samples.size() / 2], 1e-3) << format;
  }
}

// Bytes that are no recording, or a recording cut short, give an
// AudioError with the source's name, never a crash.
TEST(Listening, BadBytesAreAnAudioError) {
  KeyerSettings settings;
  TempDir dir;
  const std::string path = (dir.path() / "ok.wav").string();
  ASSERT_TRUE(writeWav(path, keyText("e", settings).samples, settings.rate));
  const std::string wav = readFile(path);
  std::mt19937 rng(5);
  const std::vector<std::string> bad{"", "RIFF", wav.substr(0, 30), std::string(300, '\0'),
                                     "... --- ...\n", wav.substr(0, 44)};
  for (const std::string& bytes : bad) {
    try {
      const Recording recording = decodeRecording(bytes, "\"x\"");
      // A header with no samples after it reads as no sound.
      ADD_FAILURE() << "read " << recording.samples.size() << " samples from " << bytes.size() << " bytes";
    } catch (const AudioError& error) {
      EXPECT_NE(std::string(error.what()).find("\"x\""), std::string::npos) << error.what();
    }
  }
  for (int round = 0; round < 200; ++round) {
    std::string bytes = wav.substr(0, 200);
    for (int flips = 0; flips < 4; ++flips) bytes[rng() % bytes.size()] = static_cast<char>(rng());
    try {
      decodeRecording(bytes, "\"x\"");
    } catch (const AudioError&) {
    }
  }
}

TEST(Listening, SilenceAndHissHoldNoTone) {
  EXPECT_EQ(listenTo(std::vector<float>(8000, 0.0f), 8000).hearing, Hearing::silence);
  Recording hiss{std::vector<float>(16000), 8000};
  std::mt19937 rng(9);
  std::normal_distribution<float> noise(0.0f, 0.1f);
  for (float& sample : hiss.samples) sample = noise(rng);
  EXPECT_FALSE(findTone(hiss).has_value());
  EXPECT_EQ(listenTo(hiss.samples, hiss.rate).hearing, Hearing::noTone);
}

}  // namespace

// Static crackle: bursts of noise a few ms long at random moments, each
// standing out of a short stretch's spectrum at a frequency of its own.
// Read as it comes it is no text.
TEST(LiveListening, CrackleIsNoText) {
  constexpr double kRate = 8000;
  std::mt19937 rng(11);
  std::normal_distribution<float> noise(0.0f, 1.0f);
  std::vector<float> sound(static_cast<std::size_t>(40 * kRate));
  for (float& sample : sound) sample = 0.05f * noise(rng);
  for (int burst = 0; burst < 130; ++burst) {
    const std::size_t at = rng() % (sound.size() - 400);
    const std::size_t length = 20 + rng() % 220;
    for (std::size_t i = 0; i < length; ++i)
      sound[at + i] += 0.6f * noise(rng) * static_cast<float>(std::sin(std::numbers::pi * static_cast<double>(i) / static_cast<double>(length)));
  }
  const auto heardIn = [](const std::vector<float>& samples) {
    LiveListener live(kRate, liveListenSettings());
    std::vector<HeardSymbol> heard;
    for (std::size_t at = 0; at < samples.size(); at += 160)
      live.push(std::span<const float>(samples).subspan(at, std::min<std::size_t>(160, samples.size() - at)), heard);
    live.finish(heard);
    std::string morse;
    for (const HeardSymbol& symbol : heard) morse.push_back(symbol.symbol);
    return morse;
  };
  EXPECT_EQ(heardIn(sound), "");
}

// The marks (ms) of `marks` random elements keyed at `wpm`: dots and
// dashes, gaps of 1, 3 and 7 dots, from `from` on.
std::vector<MarkSpan> randomKeying(std::mt19937& random, double wpm, std::size_t marks, double from) {
  const double dot = 1200 / wpm;
  std::vector<MarkSpan> keyed;
  double at = from;
  for (std::size_t i = 0; i < marks; ++i) {
    const double length = dot * (random() % 2 == 0 ? 1 : 3);
    keyed.push_back({at, at + length});
    at += length + dot * std::array<double, 3>{1, 3, 7}[random() % 3];
  }
  return keyed;
}

std::vector<MarkSpan> firstMarks(const std::vector<MarkSpan>& marks, std::size_t n) {
  return {marks.begin(), marks.begin() + static_cast<std::ptrdiff_t>(n)};
}

// An echo (the same keying a few ms off) is told once it has enough marks
// and is unsure before; two unrelated fast stations are never taken for
// each other's echo however often they are judged; a channel reading its
// own station half the time and a neighbour's leak the rest is no echo.
TEST(KeyedAlike, TellsAnEchoFromLuck) {
  std::mt19937 random(11);
  const std::vector<MarkSpan> strong = randomKeying(random, 40, 200, 0);
  std::vector<MarkSpan> echo;
  for (const MarkSpan& mark : strong)
    echo.push_back({mark.start + static_cast<double>(random() % 7) - 3, mark.end + static_cast<double>(random() % 7) - 3});
  EXPECT_EQ(keyedAlike(firstMarks(echo, 8), strong), Alike::unsure);
  EXPECT_EQ(keyedAlike(firstMarks(echo, 20), strong), Alike::yes);
  EXPECT_EQ(keyedAlike(echo, strong), Alike::yes);
  std::size_t yes = 0, judged = 0;
  for (int pair = 0; pair < 300; ++pair) {
    const std::vector<MarkSpan> other = randomKeying(random, 25 + static_cast<double>(random() % 16), 200, 0);
    for (std::size_t n = 8; n <= 40; n += 4, ++judged) yes += keyedAlike(firstMarks(other, n), strong) == Alike::yes;
  }
  EXPECT_EQ(yes, 0u) << "of " << judged;
  std::vector<MarkSpan> mixed;
  const std::vector<MarkSpan> own = randomKeying(random, 30, 40, 0);
  for (std::size_t i = 0; i < 40; ++i) mixed.push_back(i % 2 == 0 ? own[i] : strong[i]);
  std::sort(mixed.begin(), mixed.end(), [](const MarkSpan& a, const MarkSpan& b) { return a.start < b.start; });
  EXPECT_NE(keyedAlike(mixed, strong), Alike::yes);
}

// Two senders at the same speed keying at once on grids that meet (a few
// ms apart, or whole dots) start many marks together, but are no echo of
// each other: where one keys a dash and the other a dot, the dash outlasts
// the dot.
TEST(KeyedAlike, TwoSendersOnOneGridAreNoEcho) {
  std::mt19937 random(5);
  std::size_t yes = 0, judged = 0;
  for (int pair = 0; pair < 200; ++pair) {
    const double wpm = 15 + static_cast<double>(random() % 21), dot = 1200 / wpm;
    const std::vector<MarkSpan> strong = randomKeying(random, wpm, 300, 0);
    const double from = dot * static_cast<double>(random() % 20) + static_cast<double>(random() % 11) - 5;
    const std::vector<MarkSpan> weak = randomKeying(random, wpm, 60, from);
    for (std::size_t n = 8; n <= 60; n += 4, ++judged) yes += keyedAlike(firstMarks(weak, n), strong) == Alike::yes;
  }
  EXPECT_EQ(yes, 0u) << "of " << judged;
}

// A carrier swept up the band again and again (a VFO tuned, jumping back
// at the top) crosses every channel it passes once a sweep: "marks" whose
// tone moves from one edge of the channel to the other. It is no station
// (without the test of chirps, ten channels read it as dots and dashes).
TEST(Skimmer, ACarrierSweepingByIsNoStation) {
  constexpr double kRate = 8000;
  std::mt19937 rng(3);
  std::normal_distribution<float> noise(0.0f, 0.01f);
  std::vector<float> band(static_cast<std::size_t>(16 * kRate));
  double phase = 0;
  for (std::size_t i = 0; i < band.size(); ++i) {
    const double seconds = static_cast<double>(i) / kRate;
    const double frequency = 500 + 600 * std::fmod(seconds, 1.5);  // 500 to 1,400 Hz in 1.5 s
    phase += 2 * std::numbers::pi * frequency / kRate;
    band[i] = 0.3f * static_cast<float>(std::sin(phase)) + noise(rng);
  }
  Skimmer skimmer(kRate);
  skimmer.survey(band);
  skimmer.listen(band);
  for (const Station& station : skimmer.stations())
    ADD_FAILURE() << station.frequency << " Hz: " << station.heard.morse;
}
