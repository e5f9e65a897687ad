/*
 * Draws a one-line percentage on a terminal, rewriting it in place with a carriage return and
 * clearing it with the erase-to-end-of-line sequence. update() starts a delay clock at the first
 * report of each piece of work. It draws only once that delay has passed, and only when the whole
 * percentage changes.
 */
#include "progress.hpp"

#include <unistd.h>

#include "unblocked_write.hpp"

namespace {

// A terminal that takes nothing is not waited for: progress is only a hint.
void show(int fd, const std::string& text) { writeToConsole(fd, text, 0, [] { return true; }); }

}  // namespace

Progress::Progress(std::string_view program, std::string_view what, int fd, std::chrono::milliseconds delay)
    : label_(std::string(1, '\r').append(program).append(": ").append(what).append(" ")),
      fd_(fd),
      terminal_(isatty(fd) == 1),
      delay_(delay) {}

Progress::~Progress() { erase(); }

void Progress::erase() {
  // Only a drawn line is cleared; a shownPercent_ of -1 means nothing is on screen.
  if (shownPercent_ >= 0) show(fd_, "\r\x1b[K");
  shownPercent_ = -1;
}

void Progress::update(std::size_t done, std::size_t total) {
  if (!terminal_) return;
  // This also catches a total of 0, so the division below never divides by zero.
  if (done >= total) {
    erase();
    working_ = false;
    return;
  }
  const auto now = std::chrono::steady_clock::now();
  if (!working_) {
    working_ = true;
    showFrom_ = now + delay_;
  }
  // Rounded down: 3 of 7 steps gives 300 / 7 = 42.
  const int percent = static_cast<int>(done * 100 / total);
  if (percent == shownPercent_ || now < showFrom_) return;
  shownPercent_ = percent;
  show(fd_, label_ + std::to_string(percent) + "%");
}
