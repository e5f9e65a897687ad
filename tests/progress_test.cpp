// Progress on standard error: shown only on a terminal, only after the
// delay, and erased when the work is done.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pty.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "progress.hpp"

namespace {

// What has reached the far side of a terminal or pipe so far.
std::string drain(int fd) {
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  std::string seen;
  char buffer[256];
  ssize_t got = 0;
  while ((got = read(fd, buffer, sizeof buffer)) > 0) seen.append(buffer, static_cast<std::size_t>(got));
  return seen;
}

TEST(Progress, OnATerminalShowsEachNewPercentageThenErasesItself) {
  int terminal = -1, side = -1;
  ASSERT_EQ(openpty(&terminal, &side, nullptr, nullptr, nullptr), 0);
  {
    Progress progress("prog", "counting", side, std::chrono::milliseconds(0));
    progress.update(1, 4);
    progress.update(1, 4);
    progress.update(2, 4);
    EXPECT_EQ(drain(terminal), "\rprog: counting 25%\rprog: counting 50%");
    progress.update(4, 4);
    EXPECT_EQ(drain(terminal), "\r\x1b[K");
    progress.update(0, 2);  // a new piece of work
    EXPECT_EQ(drain(terminal), "\rprog: counting 0%");
  }
  EXPECT_EQ(drain(terminal), "\r\x1b[K");
  close(side);
  close(terminal);
}

TEST(Progress, ShowsNothingBeforeTheDelayNorOnAPipe) {
  int terminal = -1, side = -1;
  ASSERT_EQ(openpty(&terminal, &side, nullptr, nullptr, nullptr), 0);
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  {
    Progress patient("prog", "ranking", side, std::chrono::hours(1));
    Progress piped("prog", "ranking", ends[1], std::chrono::milliseconds(0));
    patient.update(1, 2);
    piped.update(1, 2);
  }
  EXPECT_EQ(drain(terminal), "");
  EXPECT_EQ(drain(ends[0]), "");
  for (int fd : {terminal, side, ends[0], ends[1]}) close(fd);
}

}  // namespace
