#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "listener.hpp"
#include "mark_settler.hpp"

// Reads Morse from sound as it comes: the Listener follows the tone, and
// after every LiveSettings::everyMs of sound the MarkSettler reads its
// latest window. Memory is bounded by the window.
class LiveListener {
 public:
  explicit LiveListener(double rate, ListenSettings listen = {}, LiveSettings live = {});

  // Pushes sound; the symbols settled since the last call are appended.
  void push(std::span<const float> samples, std::vector<HeardSymbol>& heard);
  // The end of the sound: the rest of the symbols are appended.
  void finish(std::vector<HeardSymbol>& heard);

  // The sound read and settled so far, and the end of the last mark given
  // (ms); the dot length of the latest reading (ms, 0 before any).
  std::size_t settledMs() const { return settler_.settledMs(); }
  std::size_t lastMarkEndMs() const { return settler_.lastMarkEndMs(); }
  double dotMs() const { return settler_.dotMs(); }
  double wordEndsAfterMs() const { return settler_.wordEndsAfterMs(); }
  // How the listening goes so far (see Listener::hearing).
  Hearing hearing() const { return listener_.hearing(); }
  bool heardAny() const { return settler_.heardAny(); }
  // The sound whose sums are kept (ms): the window and what came since.
  std::size_t keptMs() const { return listener_.sums().size(); }

 private:
  void readLatest(bool ending, std::vector<HeardSymbol>& heard);

  LiveSettings live_;
  Listener listener_;
  MarkSettler settler_;
  std::size_t lastRead_ = 0;  // sums (ms) at the last reading
};

// The listening settings for reading as the sound comes.
ListenSettings liveListenSettings(const LiveSettings& live = {});
