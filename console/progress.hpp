#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

// How far a long piece of work has come: called with the steps done and the
// steps in all, as often as is convenient.
using ProgressReport = std::function<void(std::size_t done, std::size_t total)>;

// Shows life during long work: once the work has run for `delay` and when
// `fd` is a terminal, "<program>: <what> N%" on one line, rewritten as the
// percentage changes and erased when the work is done (a report of all steps
// done) or this goes; the next report starts a new piece of work. Elsewhere
// (a file, a pipe) it shows nothing, so standard error stays clean for scripts.
class Progress {
 public:
  Progress(std::string_view program, std::string_view what, int fd = 2,
           std::chrono::milliseconds delay = std::chrono::seconds(1));
  ~Progress();
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

  void update(std::size_t done, std::size_t total);
  // A report that updates this object, which must outlive it.
  ProgressReport report() {
    return [this](std::size_t done, std::size_t total) { update(done, total); };
  }

 private:
  void erase();

  std::string label_;
  int fd_;
  bool terminal_;
  std::chrono::milliseconds delay_;
  bool working_ = false;
  std::chrono::steady_clock::time_point showFrom_;
  int shownPercent_ = -1;
};
