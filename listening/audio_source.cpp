/*
 * Wraps whichever SampleReader a factory picks (a decoded recording, raw samples or live capture)
 * behind one reading interface. Every read replaces non-finite samples with 0 and clamps the rest
 * to [-1, 1]. For readers that end, it also counts the samples read so far against a duration
 * limit. decodeRecording drains such a source block by block into one Recording.
 */
#include "audio_source.hpp"

#include <algorithm>
#include <cmath>

#include "sound_capture.hpp"
#include "sound_file.hpp"

// Only endless readers start without the length limit; allowAnyLength can lift it later.
AudioSource::AudioSource(std::unique_ptr<SampleReader> reader, std::string label)
    : reader_(std::move(reader)), label_(std::move(label)), limited_(!reader_->endless()) {}
AudioSource::AudioSource(AudioSource&&) noexcept = default;
AudioSource& AudioSource::operator=(AudioSource&&) noexcept = default;
AudioSource::~AudioSource() = default;

AudioSource AudioSource::open(const std::string& name, const std::string& label, bool asStream) {
  return {SoundFile::open(name, label, asStream), label};
}

AudioSource AudioSource::fromBytes(std::string bytes, const std::string& label) {
  return {SoundFile::fromBytes(std::move(bytes), label), label};
}

AudioSource AudioSource::fromStream(std::FILE* in, const std::string& label) {
  return {SoundFile::fromStream(in, label), label};
}

AudioSource AudioSource::openRaw(const std::string& name, const std::string& label, RawFormat format) {
  return {RawSamples::open(name, label, format), label};
}

AudioSource AudioSource::fromRawBytes(std::string bytes, const std::string& label, RawFormat format) {
  return {RawSamples::fromBytes(std::move(bytes), label, format), label};
}

AudioSource AudioSource::capture(const std::string& source, const std::string& label, double rate) {
  return {std::make_unique<SoundCapture>(source, label, rate), label};
}

void AudioSource::read(std::vector<float>& block, std::size_t most) {
  reader_->read(block, most);
  for (float& sample : block) sample = std::isfinite(sample) ? std::clamp(sample, -1.0f, 1.0f) : 0.0f;
  // A running total over all reads, compared in seconds through the reader's rate.
  samplesRead_ += static_cast<double>(block.size());
  // The check runs after the block is taken, so the block that crosses the limit throws. At 8000
  // samples a second, the limit is passed once more than kLongestRecordingSeconds × 8000 samples
  // have been read.
  if (limited_ && samplesRead_ > kLongestRecordingSeconds * rate()) throw longerThanListened(label_);
}

Recording decodeRecording(const std::string& bytes, std::string_view source) {
  AudioSource audio = AudioSource::fromBytes(bytes, std::string(source));
  Recording recording;
  recording.rate = audio.rate();
  std::vector<float> block;
  // Stops at the first empty block, which marks the end of the sound.
  for (audio.read(block); !block.empty(); audio.read(block))
    recording.samples.insert(recording.samples.end(), block.begin(), block.end());
  // A recording whose first read is already empty is an error, not an empty Recording.
  if (recording.samples.empty()) throw AudioError(std::string(source) + " holds no sound");
  return recording;
}
