#include "audio_source.hpp"

#include <sndfile.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>

#include "sound_capture.hpp"

namespace {

// libsndfile reads bytes in memory through these callbacks.
struct Memory {
  std::string bytes;
  sf_count_t at = 0;
};

sf_count_t memoryLength(void* data) { return static_cast<sf_count_t>(static_cast<Memory*>(data)->bytes.size()); }

sf_count_t memorySeek(sf_count_t offset, int whence, void* data) {
  Memory& memory = *static_cast<Memory*>(data);
  const auto size = static_cast<sf_count_t>(memory.bytes.size());
  const sf_count_t base = whence == SEEK_CUR ? memory.at : whence == SEEK_END ? size : 0;
  memory.at = std::clamp<sf_count_t>(base + offset, 0, size);
  return memory.at;
}

sf_count_t memoryRead(void* out, sf_count_t count, void* data) {
  Memory& memory = *static_cast<Memory*>(data);
  const sf_count_t left = static_cast<sf_count_t>(memory.bytes.size()) - memory.at;
  const sf_count_t taken = std::clamp<sf_count_t>(count, 0, left);
  std::memcpy(out, memory.bytes.data() + memory.at, static_cast<std::size_t>(taken));
  memory.at += taken;
  return taken;
}

sf_count_t memoryWrite(const void*, sf_count_t, void*) { return 0; }

sf_count_t memoryTell(void* data) { return static_cast<Memory*>(data)->at; }

SF_VIRTUAL_IO memoryIo{memoryLength, memorySeek, memoryRead, memoryWrite, memoryTell};

// libsndfile reads a pipe as it comes through these callbacks. While the
// header is parsed, every byte read is kept, so a seek back lands on kept
// bytes (and, should the format need more than seeking back, the whole may
// still be kept in a temporary file); once the recording is open, bytes are
// read and let go. The length is unknown: the longest a pipe may be.
struct Stream {
  int in = -1;
  std::string kept;  // the bytes read, while keeping
  bool keeping = true;
  bool partial = false;  // a read may give fewer bytes than asked, once some came
  sf_count_t at = 0, taken = 0;  // where libsndfile is, and the bytes taken from the pipe
  int error = 0;
};

constexpr long long kLongestPipeBytes = 8LL << 30;

AudioError longerThanListened(const std::string& label) {
  return AudioError(label + " is longer than " + std::to_string(static_cast<int>(kLongestRecordingSeconds / 3600)) +
                    " hours, more than this program listens to");
}

// The most bytes a stream of this format holds in kLongestRecordingSeconds
// of sound: its samples' width where it is plain PCM, else that of a float
// (no codec takes more), and room for its header.
long long mostBytesListenedTo(const SF_INFO& format) {
  int width = 4;
  switch (format.format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8:
    case SF_FORMAT_ULAW:
    case SF_FORMAT_ALAW: width = 1; break;
    case SF_FORMAT_PCM_16: width = 2; break;
    case SF_FORMAT_PCM_24: width = 3; break;
    case SF_FORMAT_DOUBLE: width = 8; break;
    default: break;
  }
  const double bytes = kLongestRecordingSeconds * format.samplerate * std::max(format.channels, 1) * width + (1 << 20);
  return std::min(kLongestPipeBytes, static_cast<long long>(std::min(bytes, 9e18)));
}
constexpr sf_count_t kLongestSkip = 64 * 1024;

sf_count_t streamLength(void*) { return kLongestPipeBytes; }

// Reads up to `count` bytes from the pipe into `out` (null: skipped), all
// of them unless the stream ends or, with `partial`, once some came.
sf_count_t streamTake(Stream& stream, char* out, sf_count_t count) {
  sf_count_t got = 0;
  char buffer[4096];
  while (got < count) {
    const auto want = static_cast<std::size_t>(std::min<sf_count_t>(count - got, out ? count - got : sizeof buffer));
    char* into = out ? out + got : buffer;
    const ssize_t read = ::read(stream.in, into, want);
    // Only an interruption that ends the input breaks a read (see
    // InterruptionsEndInput): the stream ends there.
    if (read < 0 && errno == EINTR) break;
    if (read <= 0) {
      if (read < 0) stream.error = errno;
      break;
    }
    if (stream.keeping) stream.kept.append(into, static_cast<std::size_t>(read));
    got += read;
    if (stream.partial && out != nullptr) break;
  }
  stream.taken += got;
  return got;
}

sf_count_t streamSeek(sf_count_t offset, int whence, void* data) {
  Stream& stream = *static_cast<Stream*>(data);
  if (whence == SEEK_END) return -1;
  const sf_count_t target = (whence == SEEK_CUR ? stream.at : 0) + offset;
  if (target < 0 || (target < stream.taken && !stream.keeping)) return -1;
  // A short skip is read through; a long one (past a data chunk, to see
  // what follows it) would wait for the whole stream.
  if (target > stream.taken + kLongestSkip) return -1;
  if (target > stream.taken) streamTake(stream, nullptr, target - stream.taken);
  stream.at = std::min(target, stream.taken);
  return stream.at;
}

sf_count_t streamRead(void* out, sf_count_t count, void* data) {
  Stream& stream = *static_cast<Stream*>(data);
  char* into = static_cast<char*>(out);
  sf_count_t got = 0;
  if (stream.at < stream.taken) {  // kept bytes, after a seek back
    got = std::min(count, stream.taken - stream.at);
    std::memcpy(into, stream.kept.data() + stream.at, static_cast<std::size_t>(got));
  }
  got += streamTake(stream, into + got, count - got);
  stream.at += got;
  return got;
}

sf_count_t streamTell(void* data) { return static_cast<Stream*>(data)->at; }

SF_VIRTUAL_IO streamIo{streamLength, streamSeek, streamRead, memoryWrite, streamTell};

// Why libsndfile (or a decoder under it) refused a recording, in our words:
// its own messages ("SF_INFO struct incomplete", a decoder's header
// complaint) mean nothing to a user.
std::string refusal(const std::string& label, SNDFILE* file) {
  const int error = sf_error(file);
  const char* why = error == SF_ERR_UNRECOGNISED_FORMAT  ? "no sound format it knows"
                    : error == SF_ERR_UNSUPPORTED_ENCODING ? "an encoding it cannot decode"
                                                           : "its header is damaged or cut short";
  return label + " is not a recording this program can read (" + why + ")";
}

// Before a pipe or device is kept in a temporary file, this much of it
// must already read as a recording, so that /dev/zero or a text is
// refused at once rather than copied without end.
constexpr std::size_t kHeadBytes = 64 * 1024;
// (kLongestPipeBytes, the most bytes of a pipe kept, lies beyond the
// longest recording at any usual rate and sample size.)


// While it lives, standard error goes nowhere: some of libsndfile's codecs
// (libmpg123) print their own warnings there as a header is parsed, in
// words that are not ours; what went wrong reaches the user as an
// AudioError instead. Only the opening is so wrapped: it takes a moment, and
// an interruption's own message in that moment is the one thing lost.
class QuietStandardError {
 public:
  QuietStandardError() : saved_(::dup(STDERR_FILENO)) {
    const int nowhere = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (saved_ != -1 && nowhere != -1) ::dup2(nowhere, STDERR_FILENO);
    if (nowhere != -1) ::close(nowhere);
  }
  ~QuietStandardError() {
    if (saved_ == -1) return;
    ::dup2(saved_, STDERR_FILENO);
    ::close(saved_);
  }
  QuietStandardError(const QuietStandardError&) = delete;
  QuietStandardError& operator=(const QuietStandardError&) = delete;

 private:
  int saved_;
};

std::string readError(const std::string& label, int reason) {
  return "cannot read " + label + ": " + std::strerror(reason);
}

}  // namespace

struct AudioSource::State {
  std::string label;
  Memory memory;
  Stream stream;  // a pipe read as it comes
  std::FILE* owned = nullptr;  // the file opened, or the temporary copy of a pipe
  SNDFILE* file = nullptr;
  SF_INFO info{};
  std::vector<float> frames;
  double samplesRead = 0;
  std::optional<RawFormat> raw;  // set for headerless samples, read from `rawIn`
  std::FILE* rawIn = nullptr;
  std::vector<unsigned char> rawBytes;
  std::unique_ptr<SoundCapture> capture;  // set for the sound system's capture
  bool limited = true;                    // to kLongestRecordingSeconds

  double rate() const { return capture ? capture->rate() : raw ? raw->rate : info.samplerate; }

  // Up to `most` headerless samples from rawIn into `block`, as floats.
  void readRaw(std::vector<float>& block, std::size_t most) {
    const std::size_t width = raw->encoding == RawFormat::Encoding::s16 ? 2 : raw->encoding == RawFormat::Encoding::u8 ? 1 : 4;
    rawBytes.resize(most * width);
    const std::size_t got = std::fread(rawBytes.data(), width, most, rawIn);
    // An interrupted read ends the samples there, as for a pipe above.
    if (got == 0 && std::ferror(rawIn) && errno != EINTR) throw AudioError(readError(label, errno));
    block.clear();
    for (std::size_t i = 0; i < got; ++i) {
      const unsigned char* b = rawBytes.data() + i * width;
      float sample = 0;
      switch (raw->encoding) {
        case RawFormat::Encoding::s16:
          sample = static_cast<float>(static_cast<std::int16_t>(b[0] | b[1] << 8)) / 32768.0f;
          break;
        case RawFormat::Encoding::u8:
          sample = (static_cast<float>(b[0]) - 128.0f) / 128.0f;
          break;
        case RawFormat::Encoding::f32: {
          const std::uint32_t bits = std::uint32_t{b[0]} | std::uint32_t{b[1]} << 8 | std::uint32_t{b[2]} << 16 |
                                     std::uint32_t{b[3]} << 24;
          std::memcpy(&sample, &bits, sizeof sample);
          break;
        }
      }
      block.push_back(sample);
    }
  }

  ~State() {
    if (file != nullptr) sf_close(file);
    if (owned != nullptr) std::fclose(owned);
  }

  // The file `name` (standard input for "-"), kept in `owned` when opened
  // here, with what it is in `info`; throws AudioError when it cannot be
  // read or is a directory.
  std::FILE* openNamed(const std::string& name, struct stat& info) {
    std::FILE* in = stdin;
    if (name != "-") {
      in = owned = std::fopen(name.c_str(), "rb");
      if (in == nullptr) throw AudioError("cannot read \"" + name + "\": " + std::strerror(errno));
    }
    if (::fstat(fileno(in), &info) != 0) throw AudioError(readError(label, errno));
    if (S_ISDIR(info.st_mode)) throw AudioError(readError(label, EISDIR));
    return in;
  }

  // Checks the format found and sets up the reading; throws AudioError.
  void opened() {
    if (file == nullptr) throw AudioError(refusal(label, nullptr));
    if (info.samplerate < 1000 || info.samplerate > 1000000 || info.channels < 1 || info.channels > 1024)
      throw AudioError(label + " has a sample rate or channel count this program cannot use");
  }

  void openDescriptor(int descriptor) {
    {
      QuietStandardError quiet;
      file = sf_open_fd(descriptor, SFM_READ, &info, 0);
    }
    opened();
  }

  // A pipe read as it comes when its format allows (see Stream);
  // otherwise kept as openUnseekable keeps it.
  void openStreaming(std::FILE* in) {
    stream.in = fileno(in);
    {
      QuietStandardError quiet;
      file = sf_open_virtual(&streamIo, SFM_READ, &info, &stream);
    }
    if (stream.error != 0) throw AudioError(readError(label, stream.error));
    if (stream.taken == 0) throw AudioError(label + " is empty, not a recording");
    if (file == nullptr) {
      if (sf_error(nullptr) == SF_ERR_UNRECOGNISED_FORMAT) throw AudioError(refusal(label, nullptr));
      openUnseekable(in, std::move(stream.kept));
      return;
    }
    stream.keeping = false;
    stream.kept = std::string();
    // A codec's byte stream may come in pieces; samples of several bytes
    // are read whole, or a split one would be lost.
    const int major = info.format & SF_FORMAT_TYPEMASK;
    stream.partial = major == SF_FORMAT_FLAC || major == SF_FORMAT_OGG;
    opened();
  }

  // A stream that cannot seek: its head (`head`, the bytes already read
  // from it, then more) must read as a recording; then the whole of it is
  // kept in a temporary file and read from there.
  void openUnseekable(std::FILE* in, std::string head = {}) {
    if (head.size() < kHeadBytes) {
      const std::size_t had = head.size();
      head.resize(kHeadBytes);
      head.resize(had + std::fread(head.data() + had, 1, kHeadBytes - had, in));
    }
    if (std::ferror(in)) throw AudioError(readError(label, errno));
    if (head.empty()) throw AudioError(label + " is empty, not a recording");
    long long mostBytes = kLongestPipeBytes;
    {
      Memory probe{head};
      SF_INFO probed{};
      SNDFILE* file = nullptr;
      {
        QuietStandardError quiet;
        file = sf_open_virtual(&memoryIo, SFM_READ, &probed, &probe);
      }
      if (file == nullptr && sf_error(nullptr) == SF_ERR_UNRECOGNISED_FORMAT) throw AudioError(refusal(label, nullptr));
      if (file != nullptr) {
        mostBytes = mostBytesListenedTo(probed);
        sf_close(file);
      }
    }
    owned = std::tmpfile();
    if (owned == nullptr) throw AudioError("cannot keep " + label + " in a temporary file: " + std::strerror(errno));
    long long kept = 0;
    std::vector<char> buffer(1 << 16);
    for (std::size_t got = head.size(); got > 0; got = std::fread(buffer.data(), 1, buffer.size(), in)) {
      const char* from = kept == 0 ? head.data() : buffer.data();
      if (std::fwrite(from, 1, got, owned) != got)
        throw AudioError("cannot keep " + label + " in a temporary file: " + std::strerror(errno));
      kept += static_cast<long long>(got);
      if (kept > mostBytes) {
        if (mostBytes < kLongestPipeBytes) throw longerThanListened(label);
        throw AudioError(label + " is longer than this program listens to");
      }
    }
    if (std::ferror(in)) throw AudioError(readError(label, errno));
    if (std::fflush(owned) != 0 || ::lseek(fileno(owned), 0, SEEK_SET) != 0)
      throw AudioError("cannot keep " + label + " in a temporary file: " + std::strerror(errno));
    openDescriptor(fileno(owned));
  }
};

AudioSource::AudioSource(std::unique_ptr<State> state) : state_(std::move(state)) {}
AudioSource::AudioSource(AudioSource&&) noexcept = default;
AudioSource& AudioSource::operator=(AudioSource&&) noexcept = default;
AudioSource::~AudioSource() = default;

AudioSource AudioSource::open(const std::string& name, const std::string& label, bool asStream) {
  auto state = std::make_unique<State>();
  state->label = label;
  struct stat info {};
  std::FILE* in = state->openNamed(name, info);
  if (S_ISREG(info.st_mode)) {
    if (info.st_size == 0) throw AudioError(label + " is empty, not a recording");
    state->openDescriptor(fileno(in));
  } else {
    std::FILE* stream = in;
    if (stream == state->owned) state->owned = nullptr;  // the copy takes its place
    try {
      asStream ? state->openStreaming(stream) : state->openUnseekable(stream);
    } catch (...) {
      if (stream != stdin) std::fclose(stream);
      throw;
    }
    // Read as it comes, the pipe is the state's to close; kept, it is done.
    if (state->owned == nullptr && stream != stdin) state->owned = stream;
    else if (stream != stdin) std::fclose(stream);
  }
  return AudioSource(std::move(state));
}

AudioSource AudioSource::fromBytes(std::string bytes, const std::string& label) {
  auto state = std::make_unique<State>();
  state->label = label;
  if (bytes.empty()) throw AudioError(label + " is empty, not a recording");
  state->memory.bytes = std::move(bytes);
  {
    QuietStandardError quiet;
    state->file = sf_open_virtual(&memoryIo, SFM_READ, &state->info, &state->memory);
  }
  state->opened();
  return AudioSource(std::move(state));
}

AudioSource AudioSource::fromStream(std::FILE* in, const std::string& label) {
  auto state = std::make_unique<State>();
  state->label = label;
  state->openStreaming(in);
  return AudioSource(std::move(state));
}

AudioSource AudioSource::openRaw(const std::string& name, const std::string& label, RawFormat format) {
  auto state = std::make_unique<State>();
  state->label = label;
  state->raw = format;
  struct stat info {};
  state->rawIn = state->openNamed(name, info);
  return AudioSource(std::move(state));
}

AudioSource AudioSource::fromRawBytes(std::string bytes, const std::string& label, RawFormat format) {
  auto state = std::make_unique<State>();
  state->label = label;
  state->raw = format;
  state->memory.bytes = std::move(bytes);
  if (state->memory.bytes.empty()) throw AudioError(label + " is empty, not a recording");
  state->rawIn = state->owned = fmemopen(state->memory.bytes.data(), state->memory.bytes.size(), "rb");
  if (state->rawIn == nullptr) throw AudioError(readError(label, errno));
  return AudioSource(std::move(state));
}

AudioSource AudioSource::capture(const std::string& source, const std::string& label, double rate) {
  auto state = std::make_unique<State>();
  state->label = label;
  state->capture = std::make_unique<SoundCapture>(source, label, rate);
  state->limited = false;
  return AudioSource(std::move(state));
}

double AudioSource::rate() const { return state_->rate(); }

void AudioSource::allowAnyLength() { state_->limited = false; }

void AudioSource::read(std::vector<float>& block, std::size_t most) {
  State& state = *state_;
  if (state.capture) {
    state.capture->read(block, most);
  } else if (state.raw) {
    state.readRaw(block, most);
  } else {
    const auto channels = static_cast<std::size_t>(state.info.channels);
    state.frames.resize(most * channels);
    // The frame count in a header may lie: read until the data ends.
    const sf_count_t got = sf_readf_float(state.file, state.frames.data(), static_cast<sf_count_t>(most));
    if (got == 0 && state.stream.error != 0) throw AudioError(readError(state.label, state.stream.error));
    block.clear();
    for (sf_count_t i = 0; i < got; ++i) block.push_back(state.frames[static_cast<std::size_t>(i) * channels]);
  }
  for (float& sample : block) sample = std::isfinite(sample) ? std::clamp(sample, -1.0f, 1.0f) : 0.0f;
  state.samplesRead += static_cast<double>(block.size());
  if (state.limited && state.samplesRead > kLongestRecordingSeconds * state.rate()) throw longerThanListened(state.label);
}

Recording decodeRecording(const std::string& bytes, std::string_view source) {
  AudioSource audio = AudioSource::fromBytes(bytes, std::string(source));
  Recording recording;
  recording.rate = audio.rate();
  std::vector<float> block;
  for (audio.read(block); !block.empty(); audio.read(block))
    recording.samples.insert(recording.samples.end(), block.begin(), block.end());
  if (recording.samples.empty()) throw AudioError(std::string(source) + " holds no sound");
  return recording;
}
