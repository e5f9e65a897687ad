#include <gtest/gtest.h>

#include <array>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "heard_copies.hpp"
#include "keyer.hpp"
#include "alphabet.hpp"
#include "band_lines.hpp"
#include "listener.hpp"
#include "live_skimmer.hpp"
#include "recording.hpp"
#include "skimmer.hpp"
#include "station_lines.hpp"
#include "transmissions.hpp"

namespace {

// A keying of marks and spaces (ms) as given.
Keying keyingOf(std::vector<double> lengths) {
  Keying keying;
  keying.start = 100;
  keying.lengths = std::move(lengths);
  return keying;
}

// `marks` marks alternating a dot and a dash of `dotMs`, a dot apart.
std::vector<double> sending(std::size_t marks, double dotMs) {
  std::vector<double> lengths;
  for (std::size_t i = 0; i < marks; ++i) {
    if (i > 0) lengths.push_back(dotMs);
    lengths.push_back(i % 2 == 0 ? dotMs : 3 * dotMs);
  }
  return lengths;
}

std::vector<double> joined(std::vector<double> first, double pauseMs, const std::vector<double>& second) {
  first.push_back(pauseMs);
  first.insert(first.end(), second.begin(), second.end());
  return first;
}

// Runs part at quiets of a second or more; a run too short to learn a
// sender from goes with the neighbour it lies nearer, whichever side,
// unless its dot is another's.
TEST(Transmissions, PartAtLongQuietsAndJoinShortRunsToTheNearerNeighbour) {
  const Keying two = keyingOf(joined(sending(30, 60), 1500, sending(40, 35)));
  const std::vector<Transmission> runs = transmissionsOf(two);
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0].firstMark, 0u);
  EXPECT_EQ(runs[0].marks, 30u);
  EXPECT_EQ(runs[1].firstMark, 30u);
  EXPECT_EQ(runs[1].marks, 40u);
  // A word gap is no quiet.
  EXPECT_EQ(transmissionsOf(keyingOf(joined(sending(30, 60), 900, sending(40, 60)))).size(), 1u);
  // "k" after a long pause, then another sender further off: the "k" goes
  // with the first run.
  const Keying withK = keyingOf(joined(joined(sending(30, 60), 1200, sending(3, 60)), 3000, sending(40, 35)));
  const std::vector<Transmission> kept = transmissionsOf(withK);
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_EQ(kept[0].marks, 33u);
  EXPECT_EQ(kept[1].marks, 40u);
  // Nothing long enough to part from, one sender's: one run.
  EXPECT_EQ(transmissionsOf(keyingOf(joined(sending(10, 60), 5000, sending(10, 55)))).size(), 1u);
  // Two senders' (their dots 60 and 35 ms): each stands alone.
  EXPECT_EQ(transmissionsOf(keyingOf(joined(sending(10, 60), 5000, sending(10, 35)))).size(), 2u);
  // A short run beside a long one read as all dashes (a weaker station's
  // marks judged against a louder one's) does not join it.
  std::vector<double> dashes;
  for (std::size_t i = 0; i < 30; ++i) dashes.insert(dashes.end(), {180, 60});
  dashes.pop_back();
  EXPECT_EQ(transmissionsOf(keyingOf(joined(sending(10, 60), 1500, dashes))).size(), 2u);
  EXPECT_TRUE(transmissionsOf(Keying{}).empty());
}

TEST(Transmissions, ADotIsToldFromTheMarksAloneWhereDotsAndDashesBothCome) {
  const Keying keying = keyingOf(sending(30, 60));
  const std::optional<double> dot = dotOfMarks(keying, {0, 30});
  ASSERT_TRUE(dot.has_value());
  EXPECT_DOUBLE_EQ(*dot, 60);
  // All dots (or all dashes): no dot to tell.
  std::vector<double> dots;
  for (std::size_t i = 0; i < 20; ++i) dots.insert(dots.end(), {60, 60});
  dots.pop_back();
  EXPECT_FALSE(dotOfMarks(keyingOf(dots), {0, 20}).has_value());
  // Marks that do not part by twice: no dot either.
  std::vector<double> near;
  for (std::size_t i = 0; i < 20; ++i) near.insert(near.end(), {i % 2 == 0 ? 60.0 : 90.0, 60});
  near.pop_back();
  EXPECT_FALSE(dotOfMarks(keyingOf(near), {0, 20}).has_value());
}

constexpr const char* kCall = "cq cq de dl4mzk dl4mzk k";
constexpr const char* kAnswer = "dl4mzk de k1abc k1abc 599 tu k";
constexpr const char* kReport = "k1abc de dl4mzk r tnx fer rpt 73 k";
constexpr double kWeakerSnr = 10;

using Lines = std::array<const char*, 3>;  // the call, the answer, the report

// A contact: a station calling at `callerWpm`, its answer at `answerWpm`,
// `answerOffsetHz` off and `answerLevel` times as loud, and the caller's
// report, each after a quiet of 2.5 s, over white noise `weakerSnr` dB
// under the weaker in 2.4 kHz; the three `lines` as given, the answer's
// words `answerWordGapDots` apart.
std::vector<float> contact(double callerWpm = 18, double answerWpm = 32, double answerOffsetHz = 12,
                           float answerLevel = 4, double weakerSnr = kWeakerSnr,
                           const Lines& lines = {kCall, kAnswer, kReport}, double answerWordGapDots = 7) {
  KeyerSettings calling;
  calling.wordsPerMinute = callerWpm;
  calling.frequency = 700;
  calling.lead = 1;
  KeyerSettings answering = calling;
  answering.wordsPerMinute = answerWpm;
  answering.frequency = 700 + answerOffsetHz;
  answering.wordGap = answerWordGapDots;
  const float weaker = std::min(1.0f, answerLevel);
  std::vector<float> sound;
  // With the keyer's lead after and before, half a second more: 2.5 s.
  const auto add = [&](const char* text, const KeyerSettings& settings, float level) {
    if (!sound.empty()) sound.resize(sound.size() + 8000 / 2, 0.0f);
    for (const float sample : keyText(text, settings).samples) sound.push_back(level * sample);
  };
  add(lines[0], calling, 1.0f);
  add(lines[1], answering, answerLevel);
  add(lines[2], calling, 1.0f);
  // The keyer's tone has an amplitude of 0.5, and a power of a²/2 for an
  // amplitude a; the noise's in 2.4 kHz of 4.
  const double tonePower = 0.5 * 0.5 * weaker * weaker / 2;
  const double sigma = std::sqrt(tonePower / std::pow(10.0, weakerSnr / 10) * 4000 / 2400);
  std::mt19937 random(3);
  std::normal_distribution<float> noise(0.0f, static_cast<float>(sigma));
  for (float& sample : sound) sample = 0.25f * (sample + noise(random));
  return sound;
}

std::string upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// A copy's words as their codes: a run the copy writer left in doubt
// ("[..-.]ER", its letter gaps unsure without a speller) counts as the
// code it holds.
std::vector<std::string> wordCodesOf(const std::string& copy) {
  std::vector<std::string> words(1);
  for (std::size_t i = 0; i < copy.size(); ++i) {
    if (copy[i] == ' ') {
      words.emplace_back();
    } else if (copy[i] == '[') {
      const std::size_t end = copy.find(']', i);
      words.back() += copy.substr(i + 1, end - i - 1);
      i = end;
    } else {
      appendWordCode(std::string(1, static_cast<char>(std::tolower(static_cast<unsigned char>(copy[i])))), words.back());
    }
  }
  return words;
}

// Each side of a contact is read at its own speed, from the file and by
// the skimmer (whole, and a window at a time as a long recording is read),
// whose lines give each side its own line and speed: read
// with one sender for both, the slower one's letter gaps came as word
// gaps ("CQCQDED L4MZ K...") and the faster one's words ran together; the
// skimmer, its channel turned to the louder side's tone, did not hear the
// weaker side at all.
TEST(Transmissions, EachSideOfAContactIsReadAtItsOwnSpeed) {
  const std::vector<float> sound = contact();
  const std::string expected = upper(std::string(kCall) + " " + kAnswer + " " + kReport);
  EXPECT_EQ(copyOf(listenTo(sound, 8000).heard), expected);
  for (const bool inWindows : {false, true}) {
    SCOPED_TRACE(inWindows ? "a window at a time" : "whole");
    Skimmer skimmer(8000, inWindows ? 1.0 : kWholeChannelSeconds);
    skimmer.survey(sound);
    for (std::size_t at = 0; at < sound.size(); at += 4096)
      skimmer.listen(std::span<const float>(sound).subspan(at, std::min<std::size_t>(4096, sound.size() - at)));
    const std::vector<Station> stations = skimmer.stations();
    ASSERT_EQ(stations.size(), 1u);
    const std::vector<CopyLine> lines = linesOfStation(stations[0], nullptr, 0.001);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(wordCodesOf(lines[0].text), wordCodesOf(upper(kCall)));
    EXPECT_NEAR(lines[0].tag.wordsPerMinute, 18, 1.5);
    EXPECT_EQ(wordCodesOf(lines[1].text), wordCodesOf(upper(kAnswer)));
    EXPECT_NEAR(lines[1].tag.wordsPerMinute, 32, 2);
    EXPECT_EQ(wordCodesOf(lines[2].text), wordCodesOf(upper(kReport)));
    EXPECT_NEAR(lines[2].tag.wordsPerMinute, 18, 1.5);
    // Each side's own level: the answer 12 dB over the caller at 10 dB
    // (each read 16 dB before, the channel's one level).
    EXPECT_NEAR(lines[0].tag.snrDecibels, kWeakerSnr, 2);
    EXPECT_NEAR(lines[1].tag.snrDecibels, kWeakerSnr + 12, 2);
    EXPECT_NEAR(lines[2].tag.snrDecibels, kWeakerSnr, 2);
  }
}

// A louder station's two lines at 30 wpm and, between them, a weaker
// one's answer at 16 wpm, 10 dB down and 15 Hz off, each read at its own
// speed. (Where the whole reading hears nothing of such an answer, its
// quiet is read alone: tests/golden's
// morse_listen_all_hears_the_weaker_side_of_a_contact, keyed by ebook2cw
// and unixcw's cw.)
TEST(Transmissions, AWeakerAnswerBetweenALouderStationsLinesIsHeard) {
  const std::vector<float> sound = contact(30, 16, -15, 0.316f, 6);
  const std::string expected = upper(std::string(kCall) + " " + kAnswer + " " + kReport);
  EXPECT_EQ(wordCodesOf(copyOf(listenTo(sound, 8000).heard)), wordCodesOf(expected));
  Skimmer skimmer(8000, kWholeChannelSeconds);
  skimmer.survey(sound);
  skimmer.listen(sound);
  const std::vector<Station> stations = skimmer.stations();
  ASSERT_EQ(stations.size(), 1u);
  EXPECT_EQ(wordCodesOf(copyOf(stations[0].heard)), wordCodesOf(expected));
}

// A contest's exchange: the louder station's short reply, the weaker
// one's short answer at 16 wpm, then the louder one's next line. Each
// reply is too short to learn a sender from: the first was joined to the
// answer and read at one speed with it, the dashes of "PA0T" as dots,
// where now it stands apart, its dot another's, and is read at the speed
// of the louder station's line.
TEST(Transmissions, ShortRepliesOfTwoSendersAreEachReadAtTheirOwnSpeed) {
  const Lines lines = {"tu pa0t test", "tu ly9qp test", kCall};
  const std::vector<float> sound = contact(30, 16, -15, 0.316f, 6, lines);
  const std::string expected = upper(std::string(lines[0]) + " " + lines[1] + " " + lines[2]);
  EXPECT_EQ(wordCodesOf(copyOf(listenTo(sound, 8000).heard)), wordCodesOf(expected));
}

// Read live, the sender is learnt again after a quiet of a second from the
// sound after it, and each side of the contact read by its own: before,
// the report came as "TE T1ABC DE D L4MZK...", read by the answer's
// sender.
TEST(Transmissions, EachSideOfAContactIsReadLiveAtItsOwnSpeed) {
  EXPECT_EQ(wordCodesOf(liveCopyOf(contact(), 8000)),
            wordCodesOf(upper(std::string(kCall) + " " + kAnswer + " " + kReport)));
}

// A weaker, slower answer whose word gaps are long (12 and 14 dots at 16
// wpm: 0.9 and 1.05 s), read live: a quiet is taken for a pause only once
// it settled. Taken so a second after the last mark given, the answer's
// last word, begun but not yet read, was read by the louder caller's
// sender after it: "TU K1ABC" for "TU EE K1ABC", "TU [--]T" for "TU K",
// and at 14 dots the caller's call garbled.
TEST(Transmissions, AnAnswersLastWordAfterALongWordGapIsReadLive) {
  for (const double gapDots : {12.0, 14.0})
    for (const char* last : {"ee", "k"}) {
      SCOPED_TRACE(std::to_string(gapDots) + " " + last);
      const std::string answer = std::string("dl4mzk de k1abc 599 tu ") + last;
      const Lines lines = {kCall, answer.c_str(), kReport};
      const std::string copy = liveCopyOf(contact(30, 16, -15, 0.316f, 6, lines, gapDots), 8000);
      EXPECT_EQ(wordCodesOf(copy), wordCodesOf(upper(std::string(kCall) + " " + answer + " " + kReport)));
    }
}

// The live skimmer starts each side's line when the other sender is
// learnt, tagged with that side's speed and level: before, each line
// read the channel's level over both sides so far (the answer 12 dB over
// the caller at 10 dB read 18 dB, the report 16).
TEST(Transmissions, EachSideOfAContactIsALiveLineOfItsOwnSpeedAndLevel) {
  const std::vector<float> sound = contact();
  LiveSkimmer skimmer(8000);
  BandLines band(nullptr, skimmer.keyingUnitSeconds());
  std::vector<CopyLine> lines;
  std::vector<ChannelSymbol> heard;
  std::vector<std::size_t> closed;
  for (std::size_t at = 0; at < sound.size(); at += 800) {
    skimmer.push(std::span<const float>(sound).subspan(at, std::min<std::size_t>(800, sound.size() - at)), heard, closed);
    for (CopyLine& line : band.update(heard, closed, skimmer.channels())) lines.push_back(std::move(line));
    heard.clear();
  }
  skimmer.finish(heard);
  for (CopyLine& line : band.finish(heard, skimmer.channels())) lines.push_back(std::move(line));
  ASSERT_EQ(lines.size(), 3u);
  const std::array<std::pair<double, double>, 3> tags = {
      {{18, kWeakerSnr}, {32, kWeakerSnr + 12}, {18, kWeakerSnr}}};
  for (std::size_t k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    EXPECT_NEAR(lines[k].tag.wordsPerMinute, tags[k].first, 2);
    EXPECT_NEAR(lines[k].tag.snrDecibels, tags[k].second, 2);
  }
}

}  // namespace
