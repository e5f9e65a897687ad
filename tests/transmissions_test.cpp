#include <gtest/gtest.h>

#include <random>
#include <span>
#include <string>
#include <vector>

#include "alphabet.hpp"
#include "copy_writer.hpp"
#include "keyer.hpp"
#include "listener.hpp"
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
// sender from goes with the neighbour it lies nearer, whichever side.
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
  // Nothing long enough to part from: one run.
  EXPECT_EQ(transmissionsOf(keyingOf(joined(sending(10, 60), 5000, sending(10, 35)))).size(), 1u);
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

// A contact: a station calling at 18 wpm, a quiet of 1.5 s, and its answer
// at 32 wpm, 12 dB louder and 12 Hz higher, over white noise 6 dB under the
// weaker in 2.4 kHz.
std::vector<float> contact() {
  KeyerSettings calling;
  calling.wordsPerMinute = 18;
  calling.frequency = 700;
  calling.lead = 1;
  KeyerSettings answering = calling;
  answering.wordsPerMinute = 32;
  answering.frequency = 712;
  std::vector<float> sound;
  for (const float sample : keyText(kCall, calling).samples) sound.push_back(0.25f * sample);
  sound.resize(sound.size() + 8000 / 2, 0.0f);  // with the keyer's lead after and before: 2.5 s
  for (const float sample : keyText(kAnswer, answering).samples) sound.push_back(sample);
  // The keyer's tone has an amplitude of 0.5, and a power of a²/2 for an
  // amplitude a; the noise's in 2.4 kHz of 4.
  const double tonePower = 0.125 * 0.125 / 2;
  const double sigma = std::sqrt(tonePower / std::pow(10.0, 6.0 / 10) * 4000 / 2400);
  std::mt19937 random(3);
  std::normal_distribution<float> noise(0.0f, static_cast<float>(sigma));
  for (float& sample : sound) sample += noise(random);
  return sound;
}

// What `heard` says, written as the copy writer writes it.
std::string copyOf(const Heard& heard) {
  CopyWriter copy(Alphabet::international(), nullptr);
  std::string written;
  for (std::size_t i = 0; i < heard.morse.size(); ++i)
    written += copy.push(heard.morse[i], i == 0 ? GapEvidence::Costs{0, 0, 0} : heard.gapCosts[i - 1]);
  return written + copy.finish();
}

std::string upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// Each side of a contact is read at its own speed, from the file and by
// the skimmer, whose lines give each side its own line and speed: read
// with one sender for both, the slower one's letter gaps came as word
// gaps ("CQCQDED L4MZ K...") and the faster one's words ran together; the
// skimmer, its channel turned to the louder side's tone, did not hear the
// weaker side at all.
TEST(Transmissions, EachSideOfAContactIsReadAtItsOwnSpeed) {
  const std::vector<float> sound = contact();
  const std::string expected = upper(std::string(kCall) + " " + kAnswer);
  EXPECT_EQ(copyOf(listenTo(sound, 8000).heard), expected);
  Skimmer skimmer(8000, kWholeChannelSeconds);
  skimmer.survey(sound);
  skimmer.listen(sound);
  const std::vector<Station> stations = skimmer.stations();
  ASSERT_EQ(stations.size(), 1u);
  EXPECT_EQ(copyOf(stations[0].heard), expected);
  const std::vector<CopyLine> lines = linesOfStation(stations[0], nullptr, 0.001);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].text, upper(kCall));
  EXPECT_NEAR(lines[0].tag.wordsPerMinute, 18, 1.5);
  EXPECT_EQ(lines[1].text, upper(kAnswer));
  EXPECT_NEAR(lines[1].tag.wordsPerMinute, 32, 2);
}

}  // namespace
