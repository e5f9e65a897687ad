/*
 * Reads headerless mono samples from a named file, standard input or given bytes, and decodes each
 * little-endian s16, u8 or f32 sample into a float. open and fromBytes build the reader and set
 * the stream it reads through. read then fills a block one chunk at a time and reuses a single
 * byte buffer.
 */
#include "raw_samples.hpp"

#include <cerrno>
#include <cstdint>
#include <cstring>

namespace {

// Bytes per sample. read sizes its byte buffer with this value and steps through the buffer by it.
std::size_t widthOf(RawFormat::Encoding encoding) {
  switch (encoding) {
    case RawFormat::Encoding::s16: return 2;
    case RawFormat::Encoding::u8: return 1;
    case RawFormat::Encoding::f32: return 4;
  }
  return 4;
}

float sampleAt(const unsigned char* b, RawFormat::Encoding encoding) {
  switch (encoding) {
    // The little-endian pair is taken as signed and scaled. For example, bytes 0x00,0x80 give
    // -32768, which becomes -1.0.
    case RawFormat::Encoding::s16: return static_cast<float>(static_cast<std::int16_t>(b[0] | b[1] << 8)) / 32768.0f;
    // 128 is silence: 0 gives -1, and 255 gives 127/128.
    case RawFormat::Encoding::u8: return (static_cast<float>(b[0]) - 128.0f) / 128.0f;
    case RawFormat::Encoding::f32: {
      const std::uint32_t bits =
          std::uint32_t{b[0]} | std::uint32_t{b[1]} << 8 | std::uint32_t{b[2]} << 16 | std::uint32_t{b[3]} << 24;
      float sample = 0;
      // memcpy takes the assembled bits as a float without breaking aliasing rules.
      std::memcpy(&sample, &bits, sizeof sample);
      return sample;
    }
  }
  return 0;
}

}  // namespace

std::unique_ptr<RawSamples> RawSamples::open(const std::string& name, const std::string& label, RawFormat format) {
  std::unique_ptr<RawSamples> raw(new RawSamples(label, format));
  const NamedInput input = openNamed(name, label);
  raw->in_ = input.file;
  raw->owned_ = input.owned;
  return raw;
}

std::unique_ptr<RawSamples> RawSamples::fromBytes(std::string bytes, const std::string& label, RawFormat format) {
  std::unique_ptr<RawSamples> raw(new RawSamples(label, format));
  raw->memory_ = std::move(bytes);
  if (raw->memory_.empty()) throw AudioError(label + " is empty, not a recording");
  // The stream reads memory_, so the bytes live as long as the reader does.
  raw->in_ = fmemopen(raw->memory_.data(), raw->memory_.size(), "rb");
  if (raw->in_ == nullptr) throw AudioError(readError(label, errno));
  raw->owned_ = true;
  return raw;
}

RawSamples::~RawSamples() {
  if (owned_) std::fclose(in_);
}

void RawSamples::read(std::vector<float>& block, std::size_t most) {
  const std::size_t width = widthOf(format_.encoding);
  bytes_.resize(most * width);
  // fread counts whole samples, so a trailing partial sample is never returned.
  const std::size_t got = std::fread(bytes_.data(), width, most, in_);
  // An interrupted read ends the samples there, as it ends a pipe's.
  if (got == 0 && std::ferror(in_) && errno != EINTR) throw AudioError(readError(label_, errno));
  // The block is cleared after the read, so a read of zero samples leaves it empty, which marks
  // the end.
  block.clear();
  for (std::size_t i = 0; i < got; ++i) block.push_back(sampleAt(bytes_.data() + i * width, format_.encoding));
}
