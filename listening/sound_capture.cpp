/*
 * Records one channel of 32-bit little-endian floats at the asked rate through PulseAudio's simple
 * API, in 50 ms fragments, and hands out blocks of samples, turning any server failure into an
 * AudioError.
 */
#include "sound_capture.hpp"

#include <pulse/error.h>
#include <pulse/simple.h>


struct SoundCapture::Stream {
  pa_simple* connection = nullptr;
  ~Stream() {
    if (connection != nullptr) pa_simple_free(connection);
  }
};

// The server hands the samples over in fragments of this many ms: short,
// as a character shows only after its samples are in.
constexpr double kFragmentMs = 50;

SoundCapture::SoundCapture(const std::string& source, const std::string& label, double rate)
    : stream_(std::make_unique<Stream>()), label_(label), rate_(rate) {
  const pa_sample_spec format{PA_SAMPLE_FLOAT32LE, static_cast<std::uint32_t>(rate), 1};
  pa_buffer_attr buffer{};
  // A maxlength of -1 leaves the server's own buffer limit.
  buffer.maxlength = static_cast<std::uint32_t>(-1);
  // The fragment size is in bytes: at 8000 Hz, 8000 × 50 / 1000 = 400 samples, 1600 bytes.
  buffer.fragsize = static_cast<std::uint32_t>(rate * kFragmentMs / 1000) * sizeof(float);
  int error = 0;
  // The source "default" is passed as null, so the server picks its own.
  stream_->connection = pa_simple_new(nullptr, "morse_listen", PA_STREAM_RECORD,
                                      source == "default" ? nullptr : source.c_str(), "Morse copy", &format, nullptr,
                                      &buffer, &error);
  if (stream_->connection == nullptr) throw AudioError("cannot open " + label + ": " + pa_strerror(error));
}

SoundCapture::~SoundCapture() = default;

void SoundCapture::read(std::vector<float>& block, std::size_t count) {
  block.resize(count);
  int error = 0;
  // pa_simple_read blocks until all count × 4 bytes have arrived.
  if (pa_simple_read(stream_->connection, block.data(), count * sizeof(float), &error) < 0)
    throw AudioError(label_ + " stopped: " + pa_strerror(error));
}
