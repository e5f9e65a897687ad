#pragma once

#include <span>
#include <string>
#include <vector>

#include "alphabet.hpp"
#include "copy_writer.hpp"
#include "live_copy.hpp"
#include "live_listener.hpp"
#include "timing.hpp"

// What a reading's `heard` says, written as the live copy writes it.
inline std::string copyOf(const Heard& heard) {
  CopyWriter copy(Alphabet::international(), nullptr);
  std::string written;
  for (std::size_t i = 0; i < heard.morse.size(); ++i)
    written += copy.push(heard.morse[i], i == 0 ? GapEvidence::Costs{0, 0, 0} : heard.gapCosts[i - 1]);
  return written + copy.finish();
}

// The live copy of `samples` as morse_listen --live writes it, fed a tenth
// of a second at a time: each symbol heard, then the sound settled since.
inline std::string liveCopyOf(const std::vector<float>& samples, double rate) {
  LiveListener live(rate, liveListenSettings());
  CharacterCopy copy(nullptr);
  std::vector<HeardSymbol> heard;
  std::string written;
  const auto write = [&] {
    for (const HeardSymbol& symbol : heard) written += copy.symbol(symbol);
    heard.clear();
  };
  const std::size_t block = static_cast<std::size_t>(rate / 10);
  for (std::size_t at = 0; at < samples.size(); at += block) {
    live.push(std::span<const float>(samples).subspan(at, std::min(block, samples.size() - at)), heard);
    write();
    written += copy.settled({live.settledMs(), live.lastMarkEndMs(), live.dotMs(), live.wordEndsAfterMs()});
  }
  live.finish(heard);
  write();
  return written + copy.finish();
}
