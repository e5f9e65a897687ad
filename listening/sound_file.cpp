#include "sound_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

// libsndfile reads a pipe as it comes through the stream callbacks below.
// While the header is parsed, every byte read is kept, so a seek back lands
// on kept bytes (and, should the format need more than seeking back, the
// whole may still be kept in a temporary file); once the recording is
// open, bytes are read and let go. The length is unknown: the longest a
// pipe may be.
struct SoundFile::Stream {
  int in = -1;
  std::string kept;  // the bytes read, while keeping
  bool keeping = true;
  bool partial = false;  // a read may give fewer bytes than asked, once some came
  sf_count_t at = 0, taken = 0;  // where libsndfile is, and the bytes taken from the pipe
  int error = 0;
};

namespace {

using Memory = SoundFile::Memory;
using Stream = SoundFile::Stream;

// libsndfile reads bytes in memory through these callbacks.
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

constexpr long long kLongestPipeBytes = 8LL << 30;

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

// libsndfile's reading of `data` through `io`, with standard error quiet.
SNDFILE* openQuietly(SF_VIRTUAL_IO& io, SF_INFO& info, void* data) {
  QuietStandardError quiet;
  return sf_open_virtual(&io, SFM_READ, &info, data);
}

}  // namespace

SoundFile::SoundFile(std::string label) : label_(std::move(label)), stream_(std::make_unique<Stream>()) {}

SoundFile::~SoundFile() {
  if (file_ != nullptr) sf_close(file_);
  if (owned_ != nullptr) std::fclose(owned_);
}

void SoundFile::opened() {
  if (file_ == nullptr) throw AudioError(refusal(label_, nullptr));
  if (info_.samplerate < 1000 || info_.samplerate > 1000000 || info_.channels < 1 || info_.channels > 1024)
    throw AudioError(label_ + " has a sample rate or channel count this program cannot use");
}

void SoundFile::openDescriptor(int descriptor) {
  {
    QuietStandardError quiet;
    file_ = sf_open_fd(descriptor, SFM_READ, &info_, 0);
  }
  opened();
}

void SoundFile::openStreaming(std::FILE* in) {
  Stream& stream = *stream_;
  stream.in = fileno(in);
  file_ = openQuietly(streamIo, info_, &stream);
  if (stream.error != 0) throw AudioError(readError(label_, stream.error));
  if (stream.taken == 0) throw AudioError(label_ + " is empty, not a recording");
  if (file_ == nullptr) {
    if (sf_error(nullptr) == SF_ERR_UNRECOGNISED_FORMAT) throw AudioError(refusal(label_, nullptr));
    openUnseekable(in, std::move(stream.kept));
    return;
  }
  stream.keeping = false;
  stream.kept = std::string();
  // A codec's byte stream may come in pieces; samples of several bytes
  // are read whole, or a split one would be lost.
  const int major = info_.format & SF_FORMAT_TYPEMASK;
  stream.partial = major == SF_FORMAT_FLAC || major == SF_FORMAT_OGG;
  opened();
}

void SoundFile::openUnseekable(std::FILE* in, std::string head) {
  if (head.size() < kHeadBytes) {
    const std::size_t had = head.size();
    head.resize(kHeadBytes);
    head.resize(had + std::fread(head.data() + had, 1, kHeadBytes - had, in));
  }
  if (std::ferror(in)) throw AudioError(readError(label_, errno));
  if (head.empty()) throw AudioError(label_ + " is empty, not a recording");
  long long mostBytes = kLongestPipeBytes;
  {
    Memory probe{head};
    SF_INFO probed{};
    SNDFILE* file = openQuietly(memoryIo, probed, &probe);
    if (file == nullptr && sf_error(nullptr) == SF_ERR_UNRECOGNISED_FORMAT) throw AudioError(refusal(label_, nullptr));
    if (file != nullptr) {
      mostBytes = mostBytesListenedTo(probed);
      sf_close(file);
    }
  }
  owned_ = std::tmpfile();
  if (owned_ == nullptr) throw AudioError("cannot keep " + label_ + " in a temporary file: " + std::strerror(errno));
  long long kept = 0;
  std::vector<char> buffer(1 << 16);
  for (std::size_t got = head.size(); got > 0; got = std::fread(buffer.data(), 1, buffer.size(), in)) {
    const char* from = kept == 0 ? head.data() : buffer.data();
    if (std::fwrite(from, 1, got, owned_) != got)
      throw AudioError("cannot keep " + label_ + " in a temporary file: " + std::strerror(errno));
    kept += static_cast<long long>(got);
    if (kept > mostBytes) {
      if (mostBytes < kLongestPipeBytes) throw longerThanListened(label_);
      throw AudioError(label_ + " is longer than this program listens to");
    }
  }
  if (std::ferror(in)) throw AudioError(readError(label_, errno));
  if (std::fflush(owned_) != 0 || ::lseek(fileno(owned_), 0, SEEK_SET) != 0)
    throw AudioError("cannot keep " + label_ + " in a temporary file: " + std::strerror(errno));
  openDescriptor(fileno(owned_));
}

std::unique_ptr<SoundFile> SoundFile::open(const std::string& name, const std::string& label, bool asStream) {
  std::unique_ptr<SoundFile> sound(new SoundFile(label));
  NamedInput input = openNamed(name, label);
  if (S_ISREG(input.info.st_mode)) {
    if (input.owned) sound->owned_ = input.file;
    if (input.info.st_size == 0) throw AudioError(label + " is empty, not a recording");
    sound->openDescriptor(fileno(input.file));
    return sound;
  }
  try {
    asStream ? sound->openStreaming(input.file) : sound->openUnseekable(input.file);
  } catch (...) {
    if (input.owned) std::fclose(input.file);
    throw;
  }
  // Read as it comes, the pipe is the reader's to close; kept, it is done.
  if (input.owned && sound->owned_ == nullptr) sound->owned_ = input.file;
  else if (input.owned) std::fclose(input.file);
  return sound;
}

std::unique_ptr<SoundFile> SoundFile::fromBytes(std::string bytes, const std::string& label) {
  std::unique_ptr<SoundFile> sound(new SoundFile(label));
  if (bytes.empty()) throw AudioError(label + " is empty, not a recording");
  sound->memory_.bytes = std::move(bytes);
  sound->file_ = openQuietly(memoryIo, sound->info_, &sound->memory_);
  sound->opened();
  return sound;
}

std::unique_ptr<SoundFile> SoundFile::fromStream(std::FILE* in, const std::string& label) {
  std::unique_ptr<SoundFile> sound(new SoundFile(label));
  sound->openStreaming(in);
  return sound;
}

void SoundFile::read(std::vector<float>& block, std::size_t most) {
  const auto channels = static_cast<std::size_t>(info_.channels);
  frames_.resize(most * channels);
  // The frame count in a header may lie: read until the data ends.
  const sf_count_t got = sf_readf_float(file_, frames_.data(), static_cast<sf_count_t>(most));
  if (got == 0 && stream_->error != 0) throw AudioError(readError(label_, stream_->error));
  block.clear();
  for (sf_count_t i = 0; i < got; ++i) block.push_back(frames_[static_cast<std::size_t>(i) * channels]);
}
