#include "language_model.hpp"

#include <sphinxbase/err.h>
#include <sphinxbase/logmath.h>
#include <sphinxbase/ngram_model.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#include "model_check.hpp"

namespace {

// The library's scores are logarithms to this base.
constexpr double kLogBase = 1.0001;
const float kScoreToLn = static_cast<float>(std::log(kLogBase));

[[noreturn]] void refuse(const std::string& path, const std::string& reason) {
  throw ModelError("cannot read the language model \"" + path + "\": " + reason);
}

// An open file descriptor, closed when it goes.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Descriptor& operator=(Descriptor&&) = delete;
  ~Descriptor() {
    if (fd_ != -1) ::close(fd_);
  }
  int get() const { return fd_; }

 private:
  int fd_;
};

// Opens `path` without waiting (a FIFO with no writer would block) and
// without letting a terminal become ours; refuses anything but a regular file.
Descriptor openRegularFile(const std::string& path) {
  Descriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (file.get() == -1) refuse(path, std::strerror(errno));
  struct stat info {};
  if (fstat(file.get(), &info) != 0) refuse(path, std::strerror(errno));
  if (!S_ISREG(info.st_mode)) refuse(path, S_ISDIR(info.st_mode) ? std::strerror(EISDIR) : "not a regular file");
  return file;
}

std::string readAll(int fd, const std::string& path) {
  struct stat info {};
  std::string bytes;
  if (fstat(fd, &info) == 0 && info.st_size > 0) bytes.reserve(static_cast<std::size_t>(info.st_size));
  char chunk[1 << 16];
  for (;;) {
    const ssize_t got = ::read(fd, chunk, sizeof chunk);
    if (got == 0) return bytes;
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) refuse(path, std::strerror(errno));
    bytes.append(chunk, static_cast<std::size_t>(got));
  }
}

}  // namespace

LanguageModel::LanguageModel(const std::string& path) {
  err_set_logfp(nullptr);
  const Descriptor file = openRegularFile(path);
  ngram_file_type_t format = NGRAM_ARPA;
  {
    const std::string bytes = readAll(file.get(), path);
    if (const std::string problem = modelProblem(bytes); !problem.empty()) refuse(path, problem);
    if (bytes.compare(0, kTrieBinaryHeader.size(), kTrieBinaryHeader) == 0) format = NGRAM_BIN;
  }
  // The library chooses how to open a file by its name, and hands a name
  // ending in .gz or .bz2 to a shell. It gets the checked file through its
  // descriptor instead, by a name of ours.
  const std::string byDescriptor = "/proc/self/fd/" + std::to_string(file.get());
  logmath_t* logMath = logmath_init(kLogBase, 0, 0);
  if (logMath == nullptr) throw std::bad_alloc();
  model_ = ngram_model_read(nullptr, byDescriptor.c_str(), format, logMath);
  logmath_free(logMath);  // the model holds its own reference
  if (model_ == nullptr) refuse(path, "the library could not read it (is /proc mounted?)");
  sentenceStart_ = id("<s>");
  sentenceEnd_ = id("</s>");
}

LanguageModel::~LanguageModel() { ngram_model_free(model_); }

LanguageModel::WordId LanguageModel::id(std::string_view word) const {
  const WordId found = ngram_wid(model_, std::string(word).c_str());
  return found == ngram_unknown_wid(model_) || found < 0 ? kNoWord : found;
}

std::string_view LanguageModel::word(WordId id) const { return ngram_word(model_, id); }

std::size_t LanguageModel::vocabularySize() const { return ngram_model_get_counts(model_)[0]; }

float LanguageModel::logProb(WordId word, WordId older, WordId last) const {
  std::int32_t used = 0;
  const std::int32_t score = ngram_tg_score(model_, word, last, older, &used);
  return static_cast<float>(score) * kScoreToLn;
}
