#include "interruption.hpp"

#include <array>
#include <cassert>
#include <csignal>
#include <string_view>
#include <unistd.h>

#include "unblocked_write.hpp"

namespace {

// Everything the handler touches: plain data, written before the handlers
// are installed or only with interruptions held.
volatile std::sig_atomic_t holdDepth = 0;
volatile std::sig_atomic_t heldSignal = 0;
std::string_view programName;
std::string_view resultsNote;
std::array<PendingWriter* volatile, 8> openOutputs{};

// Standard error may be a pipe nobody reads: what it does not take within a
// moment is dropped, so the ending never hangs.
void writeRaw(std::string_view text) { writeToConsole(2, text, 100, [] { return true; }); }

std::string_view signalName(int signal) {
  switch (signal) {
    case SIGINT: return "SIGINT";
    case SIGTERM: return "SIGTERM";
    default: return "SIGHUP";
  }
}

// Async-signal-safe: only write(2) and _exit. Holding forever first makes a
// second signal during the ending only be recorded.
[[noreturn]] void endInterrupted(int signal) {
  holdDepth = 1 << 20;
  for (PendingWriter* output : openOutputs)
    if (output != nullptr) output->writePendingNow();
  writeRaw(programName);
  writeRaw(": interrupted by ");
  writeRaw(signalName(signal));
  if (!resultsNote.empty()) {
    writeRaw("; ");
    writeRaw(resultsNote);
  }
  writeRaw("\n");
  _exit(128 + signal);
}

volatile std::sig_atomic_t inputEndsFirst = 0;

void onSignal(int signal) {
  if (holdDepth == 0) endInterrupted(signal);
  heldSignal = signal;
  if (inputEndsFirst != 0) alarm(InterruptionsEndInput::kInputGraceSeconds);
}

// The grace an interruption gives the input to end has run out.
void onAlarm(int) {
  if (heldSignal != 0) endInterrupted(heldSignal);
}

// The handler for the interruptions; `flags` SA_RESTART, or 0 for a read
// waiting for input to end with EINTR.
void installHandlers(int flags) {
  struct sigaction action {};
  action.sa_handler = onSignal;
  action.sa_flags = flags;
  sigemptyset(&action.sa_mask);
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&action.sa_mask, signal);
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction before {};
    // A signal ignored from the start (nohup) stays ignored.
    if (sigaction(signal, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
    sigaction(signal, &action, nullptr);
  }
}

}  // namespace

void endCleanlyOnInterruption(std::string_view program, std::string_view whereResultsAre) {
  {
    HoldInterruptions hold;  // a second call may come with the handlers already in place
    programName = program;
    resultsNote = whereResultsAre;
  }
  installHandlers(SA_RESTART);
  std::signal(SIGPIPE, SIG_DFL);
}

AllowInterruptions::AllowInterruptions() : savedDepth_(holdDepth) {
  holdDepth = 0;
  if (heldSignal != 0) endInterrupted(heldSignal);
}

AllowInterruptions::~AllowInterruptions() { holdDepth = savedDepth_; }

bool interruptionPending() { return heldSignal != 0; }

InterruptionsEndInput::InterruptionsEndInput() {
  struct sigaction action {};
  action.sa_handler = onAlarm;
  sigemptyset(&action.sa_mask);
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&action.sa_mask, signal);
  sigaction(SIGALRM, &action, nullptr);
  inputEndsFirst = 1;
  installHandlers(0);
}

void InterruptionsEndInput::inputEnded() {
  inputEndsFirst = 0;
  alarm(0);
}

InterruptionsEndInput::~InterruptionsEndInput() {
  installHandlers(SA_RESTART);
  inputEndsFirst = 0;
}

HoldInterruptions::HoldInterruptions() { holdDepth = holdDepth + 1; }

HoldInterruptions::~HoldInterruptions() {
  holdDepth = holdDepth - 1;
  if (holdDepth == 0 && heldSignal != 0) endInterrupted(heldSignal);
}

void registerOutput(PendingWriter* output) {
  HoldInterruptions hold;
  for (PendingWriter* volatile& slot : openOutputs)
    if (slot == nullptr) {
      slot = output;
      return;
    }
  assert(!"more outputs than an interruption can write out");
}

void unregisterOutput(PendingWriter* output) {
  HoldInterruptions hold;
  for (PendingWriter* volatile& slot : openOutputs)
    if (slot == output) slot = nullptr;
}
