// Whole-program faults that a folder of fixed files cannot express: a kill
// in mid-dialogue, a dialogue 100,000 words deep, a 50 MB signal.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <complex>
#include <cstdint>
#include <csignal>
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <pty.h>
#include <filesystem>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "iq_signals.hpp"
#include "keyer.hpp"
#include "process.hpp"
#include "test_support.hpp"

namespace fs = std::filesystem;

namespace {

// A sample as headerless signed 16 bits, little-endian, appended to `bytes`.
void appendS16(float sample, std::string& bytes) {
  const auto value = static_cast<std::int16_t>(std::lround(std::clamp(sample, -1.0f, 1.0f) * 32000));
  bytes.append(reinterpret_cast<const char*>(&value), sizeof value);
}

// Reads the child's output until `count` questions have been asked.
void awaitQuestions(int from, int count) {
  std::string seen;
  char buffer[4096];
  int asked = 0;
  while (asked < count) {
    const ssize_t got = read(from, buffer, sizeof buffer);
    ASSERT_GT(got, 0) << "output ended after:\n" << seen;
    seen.append(buffer, static_cast<std::size_t>(got));
    asked = 0;
    for (std::size_t at = seen.find("valid?\n> "); at != std::string::npos; at = seen.find("valid?\n> ", at + 1))
      ++asked;
  }
}

void writeSosDictionary(const fs::path& dir) {
  writeFile(dir / "wordsFiltered2.txt", "s\nsos\no\n");
  writeFile(dir / "wordsFiltered2_morse.txt", "...\n...---...\n---\n");
  writeFile(dir / "signs.txt", "...---...\n");
}

// Starts word_decoder in `dir` with standard error to "errors", gives it
// `answers`, waits until `questions` have been asked, sends `signal` and
// returns the exit status.
int signalWhileAsking(const fs::path& dir, const std::string& answers, int questions, int signal) {
  Launch launch;
  launch.errFile = "errors";
  const Spawned child = spawnWith(programPath("word_decoder"), dir, launch);
  EXPECT_EQ(write(child.toChild, answers.data(), answers.size()), static_cast<ssize_t>(answers.size()));
  awaitQuestions(child.fromChild, questions);
  kill(child.pid, signal);
  const int status = waitFor(child.pid).status;
  close(child.toChild);
  close(child.fromChild);
  return status;
}

TEST(Faults, KilledWhileWaitingLosesNoResultLine) {
  TempDir dir;
  writeSosDictionary(dir.path());
  // The fourth question, for "sos", is waiting.
  EXPECT_EQ(signalWhileAsking(dir.path(), "y\ny\ny\n", 4, SIGKILL), 128 + SIGKILL);
  EXPECT_EQ(readFile(dir.path() / "possible.txt"), "3 : s\n6 : s o\n9 : s o s\n");
  EXPECT_EQ(readFile(dir.path() / "decode_signs.txt"), "s o s \n");
}

// A dialogue `depth` words deep: the word "e" alone, a signal of `depth`
// dots, and `depth` answers y in "answers".
void writeDeepDialogue(const fs::path& dir, std::size_t depth) {
  writeFile(dir / "wordsFiltered2.txt", "e\n");
  writeFile(dir / "wordsFiltered2_morse.txt", ".\n");
  writeFile(dir / "signs.txt", std::string(depth, '.'));
  std::string answers;
  for (std::size_t i = 0; i < depth; ++i) answers += "y\n";
  writeFile(dir / "answers", answers);
}

TEST(Faults, DialogueAHundredThousandWordsDeep) {
  // Each question repeats the whole message, so the console and the log of
  // acceptances grow with the square of the depth: both go to /dev/null.
  TempDir dir;
  const std::size_t depth = 100000;
  writeDeepDialogue(dir.path(), depth);
  fs::create_symlink("/dev/null", dir.path() / "possible.txt");

  const Spawned child = spawn(programPath("word_decoder"), dir.path(), "answers", "/dev/null");
  EXPECT_EQ(waitFor(child.pid).status, 0);
  std::string expected;
  for (std::size_t i = 0; i < depth; ++i) expected += "e ";
  EXPECT_EQ(readFile(dir.path() / "decode_signs.txt"), expected + "\n");
}

TEST(Faults, FiftyMegabyteSignalWithNoDecodingEndsWithAnEmptyResult) {
  TempDir dir;
  const std::size_t size = 50u << 20;
  std::string signal(size, '.');
  signal[size / 2] = '\0';
  writeFile(dir.path() / "signs.txt", signal);
  signal.clear();
  signal.shrink_to_fit();

  const Spawned child = spawn(programPath("letter_decoder"), dir.path(), "/dev/null", "console");
  const Ended ended = waitFor(child.pid);
  EXPECT_EQ(ended.status, 0);
  EXPECT_EQ(fs::file_size(dir.path() / "decode_signs.txt"), 0u);
  const fs::path console = dir.path() / "console";
  EXPECT_EQ(fs::file_size(console), size + std::string("\nTrying..\nDone").size());
  EXPECT_LE(ended.peakKilobytes * 1024, 4 * static_cast<long>(size)) << "peak memory";
}

}  // namespace


namespace {

const char* const kWordDecoderNote = "the results so far are in \"decode_signs.txt\" and \"possible.txt\"";

TEST(Interruptions, EachEndsTheDialogueWithItsStatusKeepingTheResults) {
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signal);
    TempDir dir;
    writeSosDictionary(dir.path());
    // The third question, for "s o s", is waiting.
    EXPECT_EQ(signalWhileAsking(dir.path(), "y\ny\n", 3, signal), 128 + signal);
    EXPECT_EQ(readFile(dir.path() / "possible.txt"), "3 : s\n6 : s o\n");
    EXPECT_EQ(readFile(dir.path() / "decode_signs.txt"), "");
    const std::string name = signal == SIGINT ? "SIGINT" : signal == SIGTERM ? "SIGTERM" : "SIGHUP";
    EXPECT_EQ(readFile(dir.path() / "errors"), "word_decoder: interrupted by " + name + "; " + kWordDecoderNote + "\n");
  }
}

// True when `text` is empty or ends with a line end.
bool endsWithWholeLine(const std::string& text) { return text.empty() || text.back() == '\n'; }

// True when the letter decoder's result ends with a whole report, or with
// the final repeat of the last report (written without a line end).
bool endsWithReportOrRepeat(const std::string& text) {
  if (endsWithWholeLine(text)) return true;
  const std::size_t lastStart = text.rfind('\n');
  if (lastStart == std::string::npos) return false;
  const std::size_t previousStart = text.rfind('\n', lastStart - 1);
  const std::size_t from = previousStart == std::string::npos ? 0 : previousStart + 1;
  return text.compare(from, lastStart - from, text, lastStart + 1) == 0;
}

// A run that writes long lines all the time, interrupted at random moments:
// its result file never ends in part of a line.
struct TornLineCase {
  const char* name;
  const char* program;
  std::function<void(const fs::path&)> setUp;  // writes the inputs, "answers" among them
  const char* result;
  std::function<bool(const std::string&)> endsWhole;  // true when the result ends with whole lines
  int attempts;
  int mostDelayMicroseconds;
  const char* console;  // "console", checked too, or "/dev/null" for a console that grows too fast
};

void PrintTo(const TornLineCase& c, std::ostream* out) { *out << c.name; }

class TornLines : public testing::TestWithParam<TornLineCase> {};

TEST_P(TornLines, NeverLeaveAPartOfALine) {
  const TornLineCase& c = GetParam();
  std::mt19937 random(7);
  const int signals[] = {SIGINT, SIGTERM, SIGHUP};
  int interrupted = 0;
  for (int attempt = 0; attempt < c.attempts; ++attempt) {
    SCOPED_TRACE(attempt);
    TempDir dir;
    c.setUp(dir.path());
    const Spawned child = spawn(programPath(c.program), dir.path(), "answers", c.console);
    std::this_thread::sleep_for(std::chrono::microseconds(random() % static_cast<unsigned>(c.mostDelayMicroseconds)));
    const int sent = signals[attempt % 3];
    kill(child.pid, sent);
    const int status = waitFor(child.pid).status;
    EXPECT_TRUE(status == 0 || status == 128 + sent) << status;
    interrupted += status == 128 + sent;
    EXPECT_TRUE(c.endsWhole(readFile(dir.path() / c.result)));
    if (std::string(c.console) == "console") {
      // The letter decoder's console ends with "Done", without a line end,
      // when it finished before the signal came.
      const std::string console = readFile(dir.path() / "console");
      const bool completed = console.size() >= 4 && console.compare(console.size() - 4, 4, "Done") == 0;
      EXPECT_TRUE(completed || endsWithWholeLine(console))
          << console.substr(console.size() - std::min<std::size_t>(20, console.size()));
    }
  }
  EXPECT_GT(interrupted, 0) << "no attempt was interrupted: the runs end too soon to test anything";
}

INSTANTIATE_TEST_SUITE_P(
    Runs, TornLines,
    testing::Values(
        TornLineCase{"letter_reports", "letter_decoder",
                     [](const fs::path& dir) {
                       std::mt19937 random(7);
                       writeFile(dir / "signs.txt", randomSignal(random, 30000));
                       writeFile(dir / "answers", "");
                     },
                     "decode_signs.txt", endsWithReportOrRepeat, 12, 60000, "console"},
        TornLineCase{"long_acceptances", "word_decoder",
                     [](const fs::path& dir) { writeDeepDialogue(dir, 4000); }, "possible.txt", endsWithWholeLine, 6,
                     40000, "/dev/null"}),
    [](const testing::TestParamInfo<TornLineCase>& info) { return std::string(info.param.name); });

// The exit status of `pid`, or -1 when it has not ended within `seconds`
// (it is then killed): a bound against hanging, far above the time expected.
int statusWithin(pid_t pid, int seconds) {
  for (int waited = 0; waited < seconds * 100; ++waited) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  return -1;
}

// Reads `from` until `text` has appeared; what was read.
std::string readUntil(int from, const std::string& text) {
  std::string seen;
  char buffer[4096];
  while (seen.find(text) == std::string::npos) {
    const ssize_t got = read(from, buffer, sizeof buffer);
    if (got <= 0) break;
    seen.append(buffer, static_cast<std::size_t>(got));
  }
  return seen;
}

// Ranking a level of a long signal takes seconds; an interruption then ends
// the dialogue at once, before the first question, with the results kept.
TEST(Interruptions, EndTheRankedDialogueWhileALevelIsRanked) {
  TempDir dir;
  std::mt19937 random(3);
  writeFile(dir.path() / "signs.txt", randomSignal(random, 2000000));
  writeFile(dir.path() / "wordsFiltered2.txt", "e\nt\ni\nm\na\nat\n");
  writeFile(dir.path() / "wordsFiltered2_morse.txt", ".\n-\n..\n--\n.-\n.--\n");
  Launch launch;
  launch.arguments = {"--ranked", "--model", std::string(TEST_DATA) + "/tiny.arpa"};
  launch.errFile = "errors";
  const Spawned child = spawnWith(programPath("word_decoder"), dir.path(), launch);
  const std::string seen = readUntil(child.fromChild, "Trying..\n");
  kill(child.pid, SIGINT);
  EXPECT_EQ(statusWithin(child.pid, 20), 128 + SIGINT);
  EXPECT_EQ(seen.find("valid?"), std::string::npos);
  EXPECT_EQ(readFile(dir.path() / "errors"), std::string("word_decoder: interrupted by SIGINT; ") + kWordDecoderNote + "\n");
  close(child.toChild);
  close(child.fromChild);
}

// A console that takes nothing more (a paused pager, a stopped reader) does
// not keep an interruption from ending the run; result files keep whole lines.
TEST(Interruptions, EndARunWhoseConsoleIsBlocked) {
  for (const std::string program : {"word_decoder", "letter_decoder"}) {
    SCOPED_TRACE(program);
    TempDir dir;
    writeDeepDialogue(dir.path(), 4000);
    std::mt19937 random(5);
    if (program == "letter_decoder") {
      writeFile(dir.path() / "signs.txt", randomSignal(random, 300000));  // reports of 650 kB
    }
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    Launch launch;
    launch.inFile = "answers";
    launch.errFile = "errors";
    launch.outFd = ends[1];
    const Spawned child = spawnWith(programPath(program), dir.path(), launch);
    close(ends[1]);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));  // the pipe, never read, fills
    kill(child.pid, SIGTERM);
    EXPECT_EQ(statusWithin(child.pid, 20), 128 + SIGTERM);
    close(ends[0]);
    EXPECT_TRUE(endsWithWholeLine(readFile(dir.path() / "decode_signs.txt")));
    if (program == "word_decoder") {
      EXPECT_TRUE(endsWithWholeLine(readFile(dir.path() / "possible.txt")));
      EXPECT_EQ(readFile(dir.path() / "errors"), "word_decoder: interrupted by SIGTERM; " + std::string(kWordDecoderNote) + "\n");
    }
  }
}

// A reader that has gone away ends every program quietly, as filters end.
TEST(ClosedPipe, EveryProgramEndsQuietlyBySigpipe) {
  const std::vector<std::pair<std::string, std::vector<std::string>>> runs = {
      {"word_decoder", {}},
      {"word_decoder", {"--count"}},
      {"letter_decoder", {}},
      {"letter_decoder", {"--count"}},
      {"substr_probe", {}},
      {"word_codes", {}},
      {"sentence_decoder", {"--model", std::string(TEST_DATA) + "/tiny.arpa"}}};
  for (const auto& [program, arguments] : runs) {
    SCOPED_TRACE(program);
    TempDir dir;
    writeSosDictionary(dir.path());
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    close(ends[0]);
    Launch launch;
    launch.arguments = arguments;
    launch.inFile = "wordsFiltered2.txt";
    launch.errFile = "errors";
    launch.outFd = ends[1];
    const Spawned child = spawnWith(programPath(program), dir.path(), launch);
    close(ends[1]);
    EXPECT_EQ(waitFor(child.pid).status, 128 + SIGPIPE);
    EXPECT_EQ(readFile(dir.path() / "errors"), "");
  }
}

// On a terminal the signal is echoed with its control bytes escaped; the
// result file still holds it byte for byte.
TEST(Terminal, ControlBytesOfTheSignalAreShownEscaped) {
  TempDir dir;
  writeFile(dir.path() / "signs.txt", "..\x1b[2J\\--\n");
  int terminal = -1, side = -1;
  ASSERT_EQ(openpty(&terminal, &side, nullptr, nullptr, nullptr), 0);
  Launch launch;
  launch.inFile = "/dev/null";
  launch.outFd = side;
  const Spawned child = spawnWith(programPath("letter_decoder"), dir.path(), launch);
  close(side);
  std::string shown;
  char buffer[4096];
  ssize_t got = 0;
  while ((got = read(terminal, buffer, sizeof buffer)) > 0) shown.append(buffer, static_cast<std::size_t>(got));
  close(terminal);
  EXPECT_EQ(waitFor(child.pid).status, 0);
  EXPECT_EQ(shown.substr(0, shown.find('\r')), "..\\x1b[2J\\\\--");
  EXPECT_EQ(shown.find('\x1b'), std::string::npos);
}

// The names of the entries in `dir`.
std::set<std::string> namesIn(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename().string());
  return names;
}

// A start that fails leaves the directory as it was: no file appears at the
// end of a link to nothing, and two result names for one file are refused
// before either is emptied.
TEST(ResultFiles, ALinkToNothingIsNeitherFollowedNorLeftBehind) {
  for (const std::string result : {"decode_signs.txt", "possible.txt"}) {
    SCOPED_TRACE(result);
    TempDir dir;
    writeSosDictionary(dir.path());
    fs::create_symlink("nowhere.txt", dir.path() / result);
    Launch launch;
    launch.inFile = "/dev/null";
    launch.outFile = "console";
    launch.errFile = "errors";
    EXPECT_EQ(waitFor(spawnWith(programPath("word_decoder"), dir.path(), launch).pid).status, 1);
    EXPECT_EQ(namesIn(dir.path()), (std::set<std::string>{"console", "errors", "signs.txt", "wordsFiltered2.txt",
                                                          "wordsFiltered2_morse.txt", result}));
    EXPECT_FALSE(fs::exists(dir.path() / "nowhere.txt"));
    EXPECT_EQ(readFile(dir.path() / "errors"),
              "word_decoder: cannot create \"" + result + "\": it is a symbolic link to a file that does not exist\n");
  }
}

TEST(ResultFiles, TwoNamesForOneFileAreRefusedLeavingItAsItWas) {
  for (const bool hard : {false, true}) {
    SCOPED_TRACE(hard ? "hard link" : "symbolic link");
    TempDir dir;
    writeSosDictionary(dir.path());
    writeFile(dir.path() / "decode_signs.txt", "kept\n");
    if (hard)
      fs::create_hard_link(dir.path() / "decode_signs.txt", dir.path() / "possible.txt");
    else
      fs::create_symlink("decode_signs.txt", dir.path() / "possible.txt");
    Launch launch;
    launch.inFile = "/dev/null";
    launch.outFile = "console";
    launch.errFile = "errors";
    EXPECT_EQ(waitFor(spawnWith(programPath("word_decoder"), dir.path(), launch).pid).status, 1);
    EXPECT_EQ(readFile(dir.path() / "decode_signs.txt"), "kept\n");
    EXPECT_EQ(readFile(dir.path() / "errors"),
              "word_decoder: cannot create \"possible.txt\": it is the same file as \"decode_signs.txt\"\n");
  }
}

// A picture is written whole or not at all: a write that fails part way
// (files limited in size, as a full disk) leaves the old picture as it was
// and no temporary file; one that succeeds replaces it, through a link
// the file the link names.
TEST(ResultFiles, APictureIsReplacedWholeOrNotAtAll) {
  const fs::path recording = fs::path(TEST_DATA) / ".." / ".." / "examples" / "recordings" / "call.flac";
  for (const bool full : {true, false}) {
    for (const bool link : {false, true}) {
      SCOPED_TRACE(std::string(full ? "full disk" : "room") + (link ? ", through a link" : ""));
      TempDir dir;
      fs::copy_file(recording, dir.path() / "call.flac");
      writeFile(dir.path() / "old.png", "the old picture\n");
      if (link) fs::create_symlink("old.png", dir.path() / "link.png");
      Launch launch;
      launch.arguments = {"--all", "--waterfall", link ? "link.png" : "old.png", "--model",
                          std::string(TEST_DATA) + "/tiny.arpa", "call.flac"};
      launch.inFile = "/dev/null";
      launch.outFile = "console";
      launch.errFile = "errors";
      if (full) launch.fileSize = 4096;
      EXPECT_EQ(waitFor(spawnWith(programPath("morse_listen"), dir.path(), launch).pid).status, full ? 1 : 0);
      std::set<std::string> names{"call.flac", "console", "errors", "old.png"};
      if (link) names.insert("link.png");
      EXPECT_EQ(namesIn(dir.path()), names);
      if (link) {
        EXPECT_TRUE(fs::is_symlink(dir.path() / "link.png"));
      }
      const std::string picture = readFile(dir.path() / "old.png");
      if (full) {
        EXPECT_EQ(picture, "the old picture\n");
        EXPECT_EQ(readFile(dir.path() / "errors"), "morse_listen: cannot write \"" +
                                                       std::string(link ? "link.png" : "old.png") +
                                                       "\": File too large\n");
      } else {
        EXPECT_EQ(picture.substr(1, 3), "PNG");
        EXPECT_EQ(readFile(dir.path() / "errors"), "");
      }
    }
  }
}

#if defined(__SANITIZE_ADDRESS__)
#define MORSE_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MORSE_UNDER_ASAN 1
#endif
#endif

// Endless input under a limit on memory: a message and status 1, never an abort.
TEST(OutOfMemory, EndlessInputEndsWithAMessage) {
#ifdef MORSE_UNDER_ASAN
  GTEST_SKIP() << "AddressSanitizer needs more address space than the limit leaves";
#endif
  TempDir dir;
  fs::create_symlink("/dev/zero", dir.path() / "signs.txt");
  Launch launch;
  launch.inFile = "/dev/null";
  launch.outFile = "console";
  launch.errFile = "errors";
  launch.addressSpace = 512u << 20;
  EXPECT_EQ(waitFor(spawnWith(programPath("letter_decoder"), dir.path(), launch).pid).status, 1);
  EXPECT_EQ(readFile(dir.path() / "errors"), "letter_decoder: out of memory\n");
  EXPECT_EQ(readFile(dir.path() / "decode_signs.txt"), "");

  launch.inFile = "/dev/zero";
  EXPECT_EQ(waitFor(spawnWith(programPath("word_codes"), dir.path(), launch).pid).status, 1);
  EXPECT_EQ(readFile(dir.path() / "errors"), "word_codes: out of memory\n");
}

}  // namespace

// Every live mode, interrupted while the sound's writer holds the pipe
// open and sends nothing more, writes out the copy heard so far, whole
// lines, words not yet settled among them, and ends with 130.
TEST(Interruptions, EveryLiveModeWritesOutTheCopyHeard) {
  KeyerSettings keyer;
  keyer.lead = 1.0;
  const Keyed keyed = keyText("cq cq de k1abc k1abc", keyer);
  std::string samples;
  for (const float sample : keyed.samples) appendS16(sample, samples);
  const std::string model = std::string(TEST_DATA) + "/tiny.arpa";
  const struct {
    std::vector<std::string> options;
    std::string copy;
  } modes[] = {
      {{"--live"}, "CQ CQ DE K1ABC K1ABC\n"},
      {{"--live", "--revise"}, "CQ CQ DE K1ABC K1ABC\n"},
      {{"--live", "--all"}, "     1.0 s   703 Hz  20 wpm  51 dB  CQ CQ DE K1ABC K1ABC\n"},
      {{"--live", "--all", "--spots"}, "     1.0 s   703 Hz  K1ABC       20 wpm  51 dB\n"},
  };
  for (const auto& mode : modes) {
    SCOPED_TRACE(mode.options.back());
    TempDir dir;
    Launch launch;
    launch.arguments = mode.options;
    for (const std::string option : {"--model", model.c_str(), "--rate", "8000", "-"}) launch.arguments.push_back(option);
    launch.outFile = "copy";
    launch.errFile = "errors";
    const Spawned child = spawnWith(programPath("morse_listen"), dir.path(), launch);
    ASSERT_EQ(write(child.toChild, samples.data(), samples.size()), static_cast<ssize_t>(samples.size()));
#ifdef MORSE_UNDER_ASAN
    std::this_thread::sleep_for(std::chrono::seconds(8));
#else
    std::this_thread::sleep_for(std::chrono::seconds(2));
#endif
    kill(child.pid, SIGINT);
    EXPECT_EQ(waitFor(child.pid).status, 130);
    close(child.toChild);
    EXPECT_EQ(readFile(dir.path() / "copy"), mode.copy);
    EXPECT_EQ(readFile(dir.path() / "errors"), "morse_listen: interrupted by SIGINT\n");
  }
}

// A radio's I/Q stream ends only when it is interrupted: once its station's
// line is written (it has paused 2 s), an interruption writes the segment's
// waterfall out whole, and the run ends with 130.
TEST(Interruptions, AnIqStreamInterruptedWritesItsCopyAndWaterfall) {
  const double rate = 16000;
  std::mt19937 random(7);
  std::normal_distribution<float> noise(0, 0.01f);  // the receiver's own
  std::string samples;
  for (std::complex<float> pair : keyedPairs("cq cq de k1abc k1abc", 20, rate, 4200, 0.3, 20, 1.0)) {
    pair += std::complex<float>(noise(random), noise(random));
    for (const float part : {pair.real(), pair.imag()}) appendS16(part, samples);
  }
  TempDir dir;
  Launch launch;
  launch.arguments = {"--all", "--iq", "cs16", "--rate", "16000", "--waterfall", "segment.png",
                      "--model", std::string(TEST_DATA) + "/tiny.arpa", "-"};
  launch.outFile = "copy";
  launch.errFile = "errors";
  const Spawned child = spawnWith(programPath("morse_listen"), dir.path(), launch);
  ASSERT_EQ(write(child.toChild, samples.data(), samples.size()), static_cast<ssize_t>(samples.size()));
  for (int tenths = 0; tenths < 600 && readFile(dir.path() / "copy").find('\n') == std::string::npos; ++tenths)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(fs::exists(dir.path() / "segment.png"));
  kill(child.pid, SIGINT);
  EXPECT_EQ(waitFor(child.pid).status, 130);
  close(child.toChild);
  // 35 dB: the tone's 0.3^2 over the noise's 2 * 0.01^2 * 2,400 / 16,000.
  EXPECT_EQ(readFile(dir.path() / "copy"), "     1.0 s  4203 Hz  20 wpm  35 dB  CQ CQ DE K1ABC K1ABC\n");
  EXPECT_EQ(readFile(dir.path() / "errors"), "morse_listen: interrupted by SIGINT\n");
  EXPECT_EQ(readFile(dir.path() / "segment.png").substr(1, 3), "PNG");
}

// An endless WAV on a pipe, read whole, is refused once it holds more than
// the longest recording listened to, with the message a long file gets (a
// byte a sample at 1 kHz: 21.6 MB for 6 hours).
TEST(LongRecordings, AnEndlessWavOnAPipeIsRefusedAtTheLongestRecording) {
  TempDir dir;
  Launch launch;
  launch.arguments = {"--model", std::string(TEST_DATA) + "/tiny.arpa", "-"};
  launch.outFile = "out";
  launch.errFile = "errors";
  const Spawned child = spawnWith(programPath("morse_listen"), dir.path(), launch);
  std::string header("RIFF\xff\xff\xff\xff" "WAVEfmt \x10\0\0\0\x01\0\x01\0\xe8\x03\0\0\xe8\x03\0\0\x01\0\x08\0"
                     "data\xff\xff\xff\xff", 44);
  const std::string silence(1 << 16, '\x80');
  const auto pipeHandler = std::signal(SIGPIPE, SIG_IGN);
  bool open = write(child.toChild, header.data(), header.size()) == static_cast<ssize_t>(header.size());
  for (long long sent = 0; open && sent < 40'000'000; sent += static_cast<long long>(silence.size()))
    open = write(child.toChild, silence.data(), silence.size()) == static_cast<ssize_t>(silence.size());
  close(child.toChild);
  std::signal(SIGPIPE, pipeHandler);
  EXPECT_FALSE(open) << "the program read more than 40 MB";
  EXPECT_EQ(waitFor(child.pid).status, 1);
  EXPECT_EQ(readFile(dir.path() / "errors"),
            "morse_listen: standard input is longer than 6 hours, more than this program listens to\n");
}

// --all reads its recording twice, so a FIFO is refused at once, as "-"
// is, without waiting for a writer.
TEST(NamedPipes, AllRefusesAFifoAtOnce) {
  TempDir dir;
  ASSERT_EQ(mkfifo((dir.path() / "band").c_str(), 0600), 0);
  Launch launch;
  launch.arguments = {"--all", "band"};
  launch.inFile = "/dev/null";
  launch.outFile = "out";
  launch.errFile = "errors";
  EXPECT_EQ(waitFor(spawnWith(programPath("morse_listen"), dir.path(), launch).pid).status, 2);
  EXPECT_EQ(readFile(dir.path() / "errors"), "morse_listen: --all reads the recording twice: name a file, or add "
                                             "--live; see \"morse_listen --help\"\n");
}

// --serve: a client logged in gets the spots of what the program hears as
// DX-cluster lines, and its session is closed once the sound ends, the
// copy written as --live --all writes it.
TEST(SpotServing, AClientGetsTheSpotsAndIsClosedWhenTheSoundEnds) {
  const Keyed keyed = keyText("cq cq de k1abc k1abc", KeyerSettings{});
  std::string samples;
  for (const float sample : keyed.samples) appendS16(sample, samples);
  TempDir dir;
  Launch launch;
  launch.arguments = {"--all", "--serve", "127.0.0.1:0", "--spotter", "n0call", "--model",
                      std::string(TEST_DATA) + "/tiny.arpa", "--rate", "8000", "-"};
  launch.outFile = "copy";
  launch.errFile = "errors";
  const Spawned child = spawnWith(programPath("morse_listen"), dir.path(), launch);
  const std::string serving = "morse_listen: warning: serving spots on 127.0.0.1:";
  std::string errors;
  for (int i = 0; i < 200 && errors.find('\n') == std::string::npos; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    errors = readFile(dir.path() / "errors");
  }
  ASSERT_EQ(errors.rfind(serving, 0), 0u) << errors;
  const int port = std::stoi(errors.substr(serving.size()));
  const int client = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in where{};
  where.sin_family = AF_INET;
  where.sin_port = htons(static_cast<std::uint16_t>(port));
  inet_pton(AF_INET, "127.0.0.1", &where.sin_addr);
  ASSERT_EQ(connect(client, reinterpret_cast<const sockaddr*>(&where), sizeof where), 0);
  const auto receiveUntil = [&](const std::string& wanted) {
    std::string got;
    char bytes[1024];
    ssize_t n = 0;
    while (got.find(wanted) == std::string::npos && (n = recv(client, bytes, sizeof bytes, 0)) > 0)
      got.append(bytes, static_cast<std::size_t>(n));
    return got;
  };
  EXPECT_EQ(receiveUntil("call: "), "Please enter your call: ");
  ASSERT_EQ(send(client, "k1xyz\r\n", 7, MSG_NOSIGNAL), 7);
  receiveUntil(" >\r\n");
  ASSERT_EQ(write(child.toChild, samples.data(), samples.size()), static_cast<ssize_t>(samples.size()));
  close(child.toChild);
  const std::string spots = receiveUntil("never sent");
  close(client);
  EXPECT_EQ(waitFor(child.pid).status, 0);
  EXPECT_EQ(spots.rfind("DX de N0CALL-#:       0.7  K1ABC        CW 50 dB 20 WPM CQ ", 0), 0u) << spots;
  EXPECT_EQ(spots.size(), 77u) << spots;  // the one spot, then the session closed
  EXPECT_EQ(readFile(dir.path() / "copy"), "     0.5 s   703 Hz  20 wpm  50 dB  CQ CQ DE K1ABC K1ABC\n");
}

// --iq: a segment's stations read from a cs16 I/Q file either side of its
// centre, each once, on the air with --center, and the same from standard
// input in cu8 as rtl_sdr writes it, and with the segment's waterfall.
TEST(IqInput, EveryStationOfASegmentIsReadOnceOnTheAir) {
  const double rate = 48000, seconds = 16;
  std::vector<std::complex<float>> band(static_cast<std::size_t>(seconds * rate));
  const struct {
    std::string text;
    double offset, lead;
  } stations[] = {{"cq de k1abc k1abc k", 5300, 0.5}, {"cq test dl1xyz dl1xyz", -8700, 1.3}};
  for (const auto& station : stations) {
    const auto pairs = keyedPairs(station.text, 22, rate, station.offset, 0.3, seconds, station.lead);
    for (std::size_t n = 0; n < band.size(); ++n) band[n] += pairs[n];
  }
  // A receiver's own noise, as every stream holds (and which dithers an
  // 8-bit stream's steps).
  std::mt19937 random(5);
  std::normal_distribution<float> noise(0, 0.01f);
  for (std::complex<float>& pair : band) pair += std::complex<float>(noise(random), noise(random));
  std::string cs16, cu8;
  for (const std::complex<float> pair : band)
    for (const float part : {pair.real(), pair.imag()}) {
      appendS16(part, cs16);
      cu8 += static_cast<char>(std::lround(std::clamp(part, -1.0f, 1.0f) * 127 + 127.5));
    }
  // 39 dB: each tone's 0.3^2 over the noise's 2 * 0.01^2 * 2,400 / 48,000.
  const std::string expected =
      "     0.5 s   14030.30 kHz  22 wpm  39 dB  CQ DE K1ABC K1ABC K\n"
      "     1.3 s   14016.30 kHz  22 wpm  39 dB  CQ TEST DL1XYZ DL1XYZ\n";
  // The third run adds --waterfall: the same copy, and the whole segment's
  // picture (below).
  const struct {
    std::string encoding;
    const std::string& bytes;
    bool fromStandardInput, picture;
  } runs[] = {{"cs16", cs16, false, false}, {"cu8", cu8, true, false}, {"cs16", cs16, false, true}};
  std::string png;
  for (const auto& run : runs) {
    SCOPED_TRACE(run.encoding + (run.picture ? " --waterfall" : ""));
    TempDir dir;
    writeFile(dir.path() / "segment.iq", run.bytes);
    Launch launch;
    launch.arguments = {"--all", "--iq", run.encoding, "--rate", "48000", "--center", "14025", "--model",
                        std::string(TEST_DATA) + "/tiny.arpa", run.fromStandardInput ? "-" : "segment.iq"};
    if (run.picture) launch.arguments.insert(launch.arguments.begin(), {"--waterfall", "segment.png"});
    launch.inFile = run.fromStandardInput ? "segment.iq" : nullptr;
    launch.outFile = "copy";
    launch.errFile = "errors";
    const Spawned child = spawnWith(programPath("morse_listen"), dir.path(), launch);
    EXPECT_EQ(waitFor(child.pid).status, 0);
    EXPECT_EQ(readFile(dir.path() / "copy"), expected);
    EXPECT_EQ(readFile(dir.path() / "errors"), "");
    if (run.picture) png = readFile(dir.path() / "segment.png");
  }
  // The picture: 16 s in columns of a quarter of a 1,024-pair frame, 1,024
  // rows of 47 Hz.
  ASSERT_GT(png.size(), 24u);
  EXPECT_EQ(png.substr(1, 3), "PNG");
  const auto bigEndian = [&](std::size_t at) {
    return (static_cast<unsigned char>(png[at]) << 24) | (static_cast<unsigned char>(png[at + 1]) << 16) |
           (static_cast<unsigned char>(png[at + 2]) << 8) | static_cast<unsigned char>(png[at + 3]);
  };
  EXPECT_NEAR(bigEndian(16), 16 * 48000 / 256 + 72, 8);
  EXPECT_EQ(bigEndian(20), 1024 + 42);
}
