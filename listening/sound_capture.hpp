#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "sample_reader.hpp"

// Sound from the sound system's capture, through PulseAudio's simple API
// (PipeWire serves it too): one channel of 32-bit float samples at a rate
// we ask for, which the server converts to. Chosen over PortAudio because
// the server picks and converts the device, so a source is named as the
// user's mixer names it ("default" for the server's own), and a monitor of
// an output (a radio program's) is one more source.
class SoundCapture final : public SampleReader {
 public:
  // Connects to the source `source`; throws AudioError (naming `label`)
  // when the server or the source is not there.
  SoundCapture(const std::string& source, const std::string& label, double rate);
  SoundCapture(const SoundCapture&) = delete;
  SoundCapture& operator=(const SoundCapture&) = delete;
  ~SoundCapture() override;

  double rate() const override { return rate_; }
  // The next `count` samples into `block`, waiting for them; throws
  // AudioError when the source goes away.
  void read(std::vector<float>& block, std::size_t count) override;
  bool endless() const override { return true; }

 private:
  struct Stream;
  std::unique_ptr<Stream> stream_;
  std::string label_;
  double rate_;
};
