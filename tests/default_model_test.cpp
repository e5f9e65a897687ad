// The programs with the default model installed, as a user first runs them.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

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

}  // namespace
