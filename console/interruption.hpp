#pragma once

// SIGINT, SIGTERM and SIGHUP end a program cleanly: the line being written is
// finished, every open output's pending bytes are written out, standard
// error says where the results are, and the exit status is 128 + the signal
// number. SIGPIPE keeps its default action, so a program writing into a
// closed pipe ends quietly, as filters do.

#include <string_view>

// Something holding text not yet written that an interruption writes out
// before the program ends.
class PendingWriter {
 public:
  // Called from the signal handler: may use only async-signal-safe calls.
  virtual void writePendingNow() noexcept = 0;

 protected:
  ~PendingWriter() = default;
};

// Installs the handlers. `program` and `whereResultsAre` (may be empty) make
// the message: "<program>: interrupted by SIGINT; <whereResultsAre>". Both
// must outlive the program's run.
void endCleanlyOnInterruption(std::string_view program, std::string_view whereResultsAre);

// While one of these exists, an interruption is held back: the program ends
// when the last one is destroyed. Hold one while a line is composed so no
// interruption leaves half of it behind.
class HoldInterruptions {
 public:
  HoldInterruptions();
  ~HoldInterruptions();
  HoldInterruptions(const HoldInterruptions&) = delete;
  HoldInterruptions& operator=(const HoldInterruptions&) = delete;
};

// Inside a hold, one of these lets interruptions act at once again while it
// exists, for long work that leaves every output's pending text whole (an
// interruption already held acts when it is made); the hold resumes after.
class AllowInterruptions {
 public:
  AllowInterruptions();
  ~AllowInterruptions();
  AllowInterruptions(const AllowInterruptions&) = delete;
  AllowInterruptions& operator=(const AllowInterruptions&) = delete;

 private:
  int savedDepth_;
};

// While one of these exists, an interruption ends the input instead of the
// program at once: it is held (interruptionPending() turns true), and the
// program is to stop reading, write out what it heard and let this end,
// which ends the program as the interruption would have (its message, 128
// + the signal number). A read waiting for input meanwhile returns with
// EINTR, which an input reader takes as the end of its input. A read that
// has not returned kInputGraceSeconds
// after the interruption (a writer holding a pipe open and sending
// nothing) is not waited for: the program ends then, its outputs' pending
// text written out.
class InterruptionsEndInput {
 public:
  static constexpr unsigned kInputGraceSeconds = 2;
  InterruptionsEndInput();
  ~InterruptionsEndInput();
  // The program has stopped reading: what it writes out from here (a band's
  // last lines, its waterfall) is bounded work, so the grace no longer runs
  // (a band of thirty channels read whole at its end takes seconds), and an
  // interruption now held acts when this ends.
  void inputEnded();
  InterruptionsEndInput(const InterruptionsEndInput&) = delete;
  InterruptionsEndInput& operator=(const InterruptionsEndInput&) = delete;

 private:
  HoldInterruptions hold_;
};

// True when an interruption is held back, waiting for the hold to end.
// Async-signal-safe.
bool interruptionPending();

// The outputs whose pending bytes an interruption writes out before the
// program ends. An output registers while it is open; at most eight at once.
void registerOutput(PendingWriter* output);
void unregisterOutput(PendingWriter* output);
