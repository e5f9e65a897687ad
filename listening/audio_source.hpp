#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "raw_samples.hpp"
#include "recording.hpp"
#include "sample_reader.hpp"

// Sound read in blocks, its first channel only, whatever it comes from: a
// recording (a file, standard input, a pipe, bytes in memory), headerless
// samples, or the sound system's capture (each a SampleReader). Every
// failure is an AudioError whose message names the source and says why in
// our words.
class AudioSource {
 public:
  // The file `name`, or standard input when it is "-"; `label` names it.
  // A pipe is kept in a temporary file first, as some formats must seek;
  // with `asStream`, one whose format reads from front to back (WAV, AU,
  // FLAC and others) is read as it comes, the bytes of its header kept
  // only while it is read; one whose format must seek is still kept first.
  static AudioSource open(const std::string& name, const std::string& label, bool asStream = false);
  // The recording held in `bytes`.
  static AudioSource fromBytes(std::string bytes, const std::string& label);
  // `in` (open, and the caller's to close after the source is done with
  // it) read from front to back as open(..., true) reads a pipe.
  static AudioSource fromStream(std::FILE* in, const std::string& label);
  // Headerless samples in `format` from the file `name` or standard input
  // ("-"), read as they come: nothing is kept but the block being read.
  static AudioSource openRaw(const std::string& name, const std::string& label, RawFormat format);
  // Headerless samples in `format` held in `bytes`.
  static AudioSource fromRawBytes(std::string bytes, const std::string& label, RawFormat format);
  // The sound system's capture source `source` ("default": the server's
  // own), at `rate`; it never ends, and has no length limit.
  static AudioSource capture(const std::string& source, const std::string& label, double rate);

  AudioSource(AudioSource&&) noexcept;
  AudioSource& operator=(AudioSource&&) noexcept;
  ~AudioSource();

  double rate() const { return reader_->rate(); }
  // Up to `most` more samples of the first channel into `block` (replacing
  // what it held), each finite and clamped to [-1, 1]; an empty block at
  // the end. Throws AudioError past kLongestRecordingSeconds.
  void read(std::vector<float>& block, std::size_t most = 4096);
  // Lifts the kLongestRecordingSeconds limit, for a reader whose memory
  // does not grow with the sound.
  void allowAnyLength() { limited_ = false; }

 private:
  AudioSource(std::unique_ptr<SampleReader> reader, std::string label);
  std::unique_ptr<SampleReader> reader_;
  std::string label_;
  double samplesRead_ = 0;
  bool limited_;  // to kLongestRecordingSeconds
};

// The whole of `bytes` as a recording (see AudioSource); throws AudioError
// when it holds no sound.
Recording decodeRecording(const std::string& bytes, std::string_view source);
