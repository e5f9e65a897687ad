// The programs with the default model installed, as a user first runs them.

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sstream>
#include <string>

#include "keyer.hpp"
#include "process.hpp"
#include "test_support.hpp"

namespace fs = std::filesystem;

namespace {

// With the default model installed, a user's first run: the pangram comes
// back first, and a long signal of about 100 words finishes in bounded memory.
TEST(DefaultModel, DecodesThePangramAndALongSignal) {
  if (!fs::exists("/usr/share/pocketsphinx/model/en-us/en-us.lm.bin")) GTEST_SKIP() << "pocketsphinx-en-us not installed";
  TempDir dir;
  writeFile(dir.path() / "signs.txt", "-.....--.-..-..-.-.-.--....-.---.---...-.----..-.---..---.--....---...-..-.-......-...---..-.---..-----.\n");
  RunResult pangram = runShell("sentence_decoder --best 3", dir.path(), "/dev/null");
  EXPECT_EQ(pangram.status, 0);
  EXPECT_EQ(pangram.out.substr(0, pangram.out.find('\n')), "the quick brown fox jumps over the lazy dog");

  std::string longSignal;
  for (int i = 0; i < 30; ++i) longSignal += "-.....--.-.--.---.-..-...--..--..-.-.-..--.-...---";  // 1,500 symbols
  writeFile(dir.path() / "signs.txt", longSignal);
  const Spawned child = spawn(programPath("sentence_decoder"), dir.path(), "/dev/null", "out");
  const Ended ended = waitFor(child.pid);
  EXPECT_EQ(ended.status, 0);
  // A loose bound that holds under the sanitizers too; bench/ measures the real figure.
  EXPECT_LE(ended.peakKilobytes, 1024 * 1024) << "peak memory";
}

// "john met sarah in paris last summer": at some positions more than sixteen
// histories score better than the one it needs, so a beam of a fixed sixteen
// states lost it even from a thousand sentences; a beam by score keeps it.
TEST(DefaultModel, ABeamByScoreKeepsWhatAFixedCountLost) {
  if (!fs::exists("/usr/share/pocketsphinx/model/en-us/en-us.lm.bin")) GTEST_SKIP() << "pocketsphinx-en-us not installed";
  TempDir dir;
  writeFile(dir.path() / "signs.txt", codeOf("johnmetsarahinparislastsummer") + "\n");
  RunResult run = runShell("sentence_decoder --best 3", dir.path(), "/dev/null");
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.out.find("john met sarah in paris last summer\n"), std::string::npos) << run.out;
}

// Open copies with the default model: what a copy or a recording states
// with its gaps comes back character for character, calls, reports,
// procedural signs and names no list holds among them.
struct OpenCopy {
  const char* name;
  const char* command;  // run with the copy (or the recording) as "copy"
  const char* copy;     // a spaced copy, or text to key into copy.wav when the command listens
  const char* firstLine;
};

class OpenCopies : public testing::TestWithParam<OpenCopy> {};

TEST_P(OpenCopies, ComeBackAsWritten) {
  if (!fs::exists("/usr/share/pocketsphinx/model/en-us/en-us.lm.bin")) GTEST_SKIP() << "pocketsphinx-en-us not installed";
  const OpenCopy& open = GetParam();
  TempDir dir;
  if (std::string(open.command).find("morse_listen") == std::string::npos) {
    writeFile(dir.path() / "copy", std::string(open.copy) + "\n");
  } else {
    KeyerSettings settings;
    settings.wordsPerMinute = 20;
    settings.snrDecibels = 10;
    ASSERT_TRUE(writeWav((dir.path() / "copy").string(), keyText(open.copy, settings).samples, settings.rate));
  }
  const RunResult run = runShell(open.command, dir.path(), "/dev/null");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out.substr(0, run.out.find('\n')), open.firstLine) << run.out;
  // A text read more than one way (a word read as a word or spelled) is one line.
  std::istringstream lines(run.out);
  std::set<std::string> seen;
  for (std::string line; std::getline(lines, line);) EXPECT_TRUE(seen.insert(line).second) << line << " twice";
}

INSTANTIATE_TEST_SUITE_P(
    DefaultModel, OpenCopies,
    testing::Values(
        OpenCopy{"a_call", "sentence_decoder --best 3 copy",
                 "-.-. --.- / -.-. --.- / -.. . / -.- .---- .- -... -.-. / -.-", "cq cq de k1abc k"},
        OpenCopy{"a_report_with_digits", "sentence_decoder --best 3 copy",
                 "..- .-. / .-. ... - / ..... ----. ----. / -. .- -- . / .--- --- .... -. / --.- - .... / "
                 "-... --- ... - --- -.",
                 "ur rst 599 name john qth boston"},
        OpenCopy{"a_procedural_sign", "sentence_decoder --best 3 copy",
                 "- -. -..- / ..-. . .-. / --.- ... --- / --... ...-- / ...-.-", "tnx fer qso 73 <sk>"},
        OpenCopy{"on_air_words_with_letter_gaps_only", "sentence_decoder --best 10 copy",
                 "- -. -..- ..-. . .-. .-. .--. -", "tnx fer rpt"},
        OpenCopy{"a_run_of_q_codes_with_letter_gaps_only", "sentence_decoder --best 10 copy",
                 ".--. ... . --.- .-. ... --.- .-. ...", "pse qrs qrs"},
        OpenCopy{"a_callsign_between_on_air_words_with_letter_gaps_only", "sentence_decoder --best 10 copy",
                 "- ..- .--. .- ....- - - . ... -", "tu pa4t test"},
        OpenCopy{"de_apart_from_the_callsign_with_letter_gaps_only", "sentence_decoder --best 10 copy",
                 "--.- .-. --.. ..--.. -.. . .-.. .- ..--- -", "qrz? de la2t"},
        OpenCopy{"a_temperature_with_letter_gaps_only", "sentence_decoder --best 10 copy",
                 ".-- -..- ... ..- -. -. -.-- - . -- .--. .---- ..... -.-.", "wx sunny temp 15c"},
        OpenCopy{"a_temperature_below_zero_with_letter_gaps_only", "sentence_decoder --best 10 copy",
                 ".-- -..- ... ..- -. -. -.-- - . -- .--. -....- ...-- -.-.", "wx sunny temp -3c"},
        OpenCopy{"a_name_no_list_holds", "sentence_decoder --best 3 copy",
                 "-- -.-- / -. .- -- . / .. ... / -.- --- .-- .- .-.. -.-. --.. -.-- -.-", "my name is kowalczyk"},
        OpenCopy{"a_web_translator_copy_with_punctuation", "sentence_decoder --best 3 copy",
                 ".... . .-.. .-.. --- --..-- / .-- --- .-. .-.. -.. -.-.--", "hello, world!"},
        OpenCopy{"a_keyed_call", "morse_listen --best 3 copy", "cq cq de k1abc k1abc k", "cq cq de k1abc k1abc k"},
        OpenCopy{"a_keyed_report", "morse_listen --best 3 copy", "ur rst 599 599 <bt> hw cpy <ar>",
                 "ur rst 599 599 <bt> hw cpy <ar>"},
        // The word gap before "-2c" is sure; once a token could start with
        // "-", the spelling no longer outweighs it.
        OpenCopy{"a_keyed_temperature_below_zero", "morse_listen --best 3 copy", "wx sunny temp -2c",
                 "wx sunny temp -2c"}),
    [](const testing::TestParamInfo<OpenCopy>& info) { return std::string(info.param.name); });

}  // namespace
