/*
 * Decodes a whole recording held in memory through libsndfile's virtual I/O and keeps only its
 * first channel. A Memory cursor over the caller's bytes serves libsndfile's length, seek, read
 * and tell callbacks, so the bytes must outlive the open SNDFILE. decodeRecording checks the rate
 * and channel count, then reads frames in blocks of 4096 until none come. Each first-channel
 * sample is clamped to -1..1, and non-finite ones become 0.
 */
#include "recording.hpp"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// libsndfile reads from memory through these callbacks, so that standard
// input (a pipe cannot seek) reads like any file.
struct Memory {
  const std::string& bytes;
  sf_count_t at = 0;
};

sf_count_t memoryLength(void* data) { return static_cast<sf_count_t>(static_cast<Memory*>(data)->bytes.size()); }

sf_count_t memorySeek(sf_count_t offset, int whence, void* data) {
  Memory& memory = *static_cast<Memory*>(data);
  const auto size = static_cast<sf_count_t>(memory.bytes.size());
  const sf_count_t base = whence == SEEK_CUR ? memory.at : whence == SEEK_END ? size : 0;
  // Seeks outside the data stop at its ends: SEEK_END with offset 10 on 100 bytes leaves the
  // cursor at 100.
  memory.at = std::clamp<sf_count_t>(base + offset, 0, size);
  return memory.at;
}

sf_count_t memoryRead(void* out, sf_count_t count, void* data) {
  Memory& memory = *static_cast<Memory*>(data);
  const sf_count_t left = static_cast<sf_count_t>(memory.bytes.size()) - memory.at;
  // Reads past the end are cut short: at 90 of 100 bytes, a request for 30 gives 10.
  const sf_count_t taken = std::clamp<sf_count_t>(count, 0, left);
  std::memcpy(out, memory.bytes.data() + memory.at, static_cast<std::size_t>(taken));
  memory.at += taken;
  return taken;
}

// Writing is refused by reporting that nothing was written.
sf_count_t memoryWrite(const void*, sf_count_t, void*) { return 0; }

sf_count_t memoryTell(void* data) { return static_cast<Memory*>(data)->at; }

}  // namespace

Recording decodeRecording(const std::string& bytes, std::string_view source) {
  const std::string named(source);
  if (bytes.empty()) throw AudioError(named + " is empty, not a recording");
  SF_VIRTUAL_IO io{memoryLength, memorySeek, memoryRead, memoryWrite, memoryTell};
  Memory memory{bytes};
  SF_INFO info{};
  SNDFILE* file = sf_open_virtual(&io, SFM_READ, &info, &memory);
  // sf_strerror with no file gives libsndfile's latest error, which is this open's.
  if (file == nullptr) throw AudioError(named + " is not a recording this program can read (" + sf_strerror(nullptr) + ")");
  Recording recording;
  recording.rate = info.samplerate;
  const int channels = info.channels;
  if (info.samplerate < 1000 || info.samplerate > 1000000 || channels < 1 || channels > 1024) {
    sf_close(file);
    throw AudioError(named + " has a sample rate or channel count this program cannot use");
  }
  // The frame count in a header may lie: read until the data ends.
  std::vector<float> frames(4096 * static_cast<std::size_t>(channels));
  for (sf_count_t got; (got = sf_readf_float(file, frames.data(), 4096)) > 0;)
    for (sf_count_t i = 0; i < got; ++i) {
      // Frames are interleaved, so frame i's first channel sits at i times channels.
      const float sample = frames[static_cast<std::size_t>(i) * static_cast<std::size_t>(channels)];
      recording.samples.push_back(std::isfinite(sample) ? std::clamp(sample, -1.0f, 1.0f) : 0.0f);
    }
  sf_close(file);
  // A header that opened but held no frames is refused here.
  if (recording.samples.empty()) throw AudioError(named + " holds no sound");
  return recording;
}
