#include "language_model.hpp"

#include <sphinxbase/err.h>
#include <sphinxbase/logmath.h>
#include <sphinxbase/ngram_model.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <algorithm>
#include <fcntl.h>
#include <new>
#include <sys/mman.h>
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

// A whole file's bytes to check: mapped from the page cache where the file
// system allows it, else read into memory. Reading the default model (27 MB)
// into fresh memory took 80 ms, most of it faulting the pages in; mapping
// it, 15 ms. The library reads the file again after the check either way,
// so a file changed meanwhile is no more trusted mapped than read (a file
// cut short while mapped stops the program instead of being misread).
class FileBytes {
 public:
  FileBytes(int fd, const std::string& path) {
    struct stat info {};
    if (fstat(fd, &info) == 0 && info.st_size > 0) {
      size_ = static_cast<std::size_t>(info.st_size);
      void* mapped = ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
      if (mapped != MAP_FAILED) {
        mapped_ = static_cast<const char*>(mapped);
        return;
      }
    }
    read_ = readAll(fd, path);
  }
  FileBytes(const FileBytes&) = delete;
  FileBytes& operator=(const FileBytes&) = delete;
  ~FileBytes() {
    if (mapped_ != nullptr) ::munmap(const_cast<char*>(mapped_), size_);
  }
  std::string_view view() const { return mapped_ != nullptr ? std::string_view(mapped_, size_) : read_; }

 private:
  const char* mapped_ = nullptr;
  std::size_t size_ = 0;
  std::string read_;
};

}  // namespace

LanguageModel::LanguageModel(const std::string& path) {
  err_set_logfp(nullptr);
  const Descriptor file = openRegularFile(path);
  ngram_file_type_t format = NGRAM_ARPA;
  {
    const FileBytes contents(file.get(), path);
    const std::string_view bytes = contents.view();
    if (const std::string problem = modelProblem(bytes); !problem.empty()) refuse(path, problem);
    if (bytes.substr(0, kTrieBinaryHeader.size()) == kTrieBinaryHeader) format = NGRAM_BIN;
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
  const int order = ngram_model_get_size(model_);
  longestState_ = std::min<std::size_t>(order > 1 ? static_cast<std::size_t>(order - 1) : 0, State::kMostWords);
}

LanguageModel::~LanguageModel() { ngram_model_free(model_); }

LanguageModel::WordId LanguageModel::id(std::string_view word) const {
  const WordId found = ngram_wid(model_, std::string(word).c_str());
  return found == ngram_unknown_wid(model_) || found < 0 ? kNoWord : found;
}

std::string_view LanguageModel::word(WordId id) const { return ngram_word(model_, id); }

std::size_t LanguageModel::vocabularySize() const { return ngram_model_get_counts(model_)[0]; }

LanguageModel::State LanguageModel::sentenceStartState() const {
  State start;
  if (sentenceStart_ != kNoWord && longestState_ > 0) {
    start.words[0] = sentenceStart_;
    start.length = 1;
  }
  return start;
}

// The library's score of `word` after `history` (newest first, `length`
// words). Given fewer words than the model's order less one, the library
// adds the back-off weights of a 5-gram model's longer histories from the
// wrong n-grams; given exactly that many, it does not. Nothing follows </s>
// in an n-gram, so filling the history up with it changes no n-gram found
// and no back-off weight, and takes the library's right way.
std::int32_t LanguageModel::libraryScore(WordId word, const WordId* history, std::size_t length,
                                         std::int32_t& used) const {
  std::array<std::int32_t, State::kMostWords> words{};
  std::copy_n(history, length, words.begin());
  std::size_t given = length;
  if (length > 0 && sentenceEnd_ != kNoWord)
    for (; given < longestState_; ++given) words[given] = sentenceEnd_;
  return ngram_ng_score(model_, word, words.data(), static_cast<std::int32_t>(given), &used);
}

// Why the state after a word need hold no more than the n-gram that scored
// it (`used` words, the word itself included): every history of a listed
// n-gram is listed too (the model check refuses a file where one is not),
// so an n-gram that goes on from a longer stretch would make that stretch
// listed, and longer than the longest one the word ends. Nor can a longer
// stretch bring a back-off weight: only listed n-grams have one.
float LanguageModel::score(const State& in, WordId word, State& out) const {
  const State before = in;
  std::int32_t used = 0;
  const std::int32_t score = libraryScore(word, before.words.data(), before.length, used);
  out.length = std::min<std::size_t>(static_cast<std::size_t>(std::max(used, 1)), longestState_);
  if (out.length > 0) {
    std::copy_n(before.words.begin(), out.length - 1, out.words.begin() + 1);
    out.words[0] = word;
  }
  return static_cast<float>(score) * kScoreToLn;
}

float LanguageModel::logProb(WordId word, std::span<const WordId> history) const {
  State state;
  for (; state.length < std::min(history.size(), longestState_) && history[state.length] != kNoWord; ++state.length)
    state.words[state.length] = history[state.length];
  std::int32_t used = 0;
  return static_cast<float>(libraryScore(word, state.words.data(), state.length, used)) * kScoreToLn;
}
