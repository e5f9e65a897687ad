#include "files.hpp"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <initializer_list>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

#include "interruption.hpp"
#include "messages.hpp"
#include "unblocked_write.hpp"

void guardStandardStreams() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    const int opened = open("/dev/null", O_RDONLY);
    if (opened != -1 && opened != fd) {
      dup2(opened, fd);
      ::close(opened);
    }
  }
}

namespace {

// A one-line warning: the input `name` could not be opened for `reason` (an
// errno value) and reads as empty.
void warnUnreadable(const char* name, std::string_view program, int reason) {
  warn(program, std::string("cannot open \"") + name + "\": " + std::strerror(reason) + "; reading it as empty");
}

// The file behind `stream`, or nothing (as mode 0) when it is null or cannot be asked.
struct stat fileInfo(std::FILE* stream) {
  struct stat info {};
  if (stream == nullptr || fstat(fileno(stream), &info) != 0) info.st_mode = 0;
  return info;
}

}  // namespace

bool readable(std::FILE* in, const char* name, std::string_view program) {
  if (in == nullptr) {
    warnUnreadable(name, program, errno);
    return false;
  }
  if (S_ISDIR(fileInfo(in).st_mode)) {
    warnUnreadable(name, program, EISDIR);
    return false;
  }
  return true;
}

std::FILE* openInput(const char* name, std::string_view program) {
  std::FILE* in = std::fopen(name, "r");
  if (readable(in, name, program)) return in;
  if (in != nullptr) std::fclose(in);
  return nullptr;
}

std::FILE* openRequiredInput(const char* name, std::string_view program) {
  std::FILE* in = std::fopen(name, "r");
  const int reason = in == nullptr ? errno : S_ISDIR(fileInfo(in).st_mode) ? EISDIR : 0;
  if (reason == 0) return in;
  if (in != nullptr) std::fclose(in);
  reportError(program, std::string("cannot read \"") + name + "\": " + std::strerror(reason));
  return nullptr;
}

void warnIfReadFailed(int readError, const char* name, std::string_view program) {
  if (readError != 0)
    warn(program, std::string("cannot read \"") + name + "\": " + std::strerror(readError) + "; reading only what came before");
}

void closeInput(std::FILE* in, const char* name, std::string_view program, int readError) {
  if (in == nullptr) return;
  warnIfReadFailed(readError, name, program);
  std::fclose(in);
}

int readWhole(std::FILE* in, std::string& text) {
  if (in == nullptr) return 0;
  text.reserve(text.size() + regularFileSize(in));
  char chunk[1 << 16];
  std::size_t got = 0;
  while ((got = std::fread(chunk, 1, sizeof chunk, in)) > 0) text.append(chunk, got);
  return std::ferror(in) ? errno : 0;
}

BoundedRead readBounded(std::FILE* in, std::string& text, std::size_t most) {
  BoundedRead read;
  char chunk[1 << 16];
  for (std::size_t got = 0; (got = std::fread(chunk, 1, sizeof chunk, in)) > 0;) {
    const char* nul = static_cast<const char*>(std::memchr(chunk, '\0', got));
    if (nul != nullptr) {
      text.append(chunk, static_cast<std::size_t>(nul - chunk));
      read.nulByte = true;
      return read;
    }
    text.append(chunk, got);
    if (text.size() > most) {
      read.tooLong = true;
      return read;
    }
  }
  read.error = std::ferror(in) ? errno : 0;
  return read;
}

bool namesAStream(const std::string& name) {
  struct stat info {};
  if (name == "-") return true;
  return ::stat(name.c_str(), &info) == 0 && !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode) &&
         !S_ISBLK(info.st_mode);
}

std::size_t regularFileSize(std::FILE* in) {
  const struct stat info = fileInfo(in);
  return S_ISREG(info.st_mode) ? static_cast<std::size_t>(info.st_size) : 0;
}

namespace {

// Text waiting beyond this much is written out before more is added; text
// this long is written straight through.
constexpr std::size_t kMostPending = 1 << 20;

// How long a console that takes nothing is waited for before asking again
// whether to give up.
constexpr int kConsoleWaitMs = 100;

}  // namespace

OutputFile::OutputFile(std::FILE* stream, std::string label)
    : stream_(stream), regular_(stream != nullptr && isRegularFile(fileno(stream))), label_(std::move(label)) {
  registerOutput(this);
}

OutputFile::~OutputFile() { close(); }

bool OutputFile::open(const char* name) {
  label_ = std::string("\"") + name + "\"";
  // Exclusive first, to know whether this run made the file.
  int fd = ::open(name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd != -1) createdName_ = name;
  // The name is there: opened as it is, never created anew, so a symbolic
  // link to a missing file leaves no file behind when the start fails.
  if (fd == -1 && errno == EEXIST) {
    fd = ::open(name, O_WRONLY | O_CLOEXEC);
    if (fd == -1 && errno == ENOENT) {
      error_ = "cannot create " + label_ + ": it is a symbolic link to a file that does not exist";
      return false;
    }
  }
  stream_ = fd == -1 ? nullptr : fdopen(fd, "w");
  if (stream_ == nullptr) {
    if (fd != -1) ::close(fd);
    fail("cannot create");
    return false;
  }
  owned_ = true;
  regular_ = isRegularFile(fd);
  // Unbuffered: each flush is a single write(2), which is what keeps lines whole.
  std::setvbuf(stream_, nullptr, _IONBF, 0);
  registerOutput(this);
  return true;
}

bool OutputFile::isSameFileAs(const OutputFile& other) const {
  if (stream_ == nullptr || other.stream_ == nullptr) return false;
  const struct stat mine = fileInfo(stream_), theirs = fileInfo(other.stream_);
  return S_ISREG(mine.st_mode) && mine.st_dev == theirs.st_dev && mine.st_ino == theirs.st_ino;
}

bool OutputFile::refuseSameFile(const OutputFile& other) {
  if (!isSameFileAs(other)) return false;
  if (error_.empty()) error_ = "cannot create " + label_ + ": it is the same file as " + other.label_;
  return true;
}

void OutputFile::discardIfCreated() {
  if (createdName_.empty()) return;
  close();
  ::unlink(createdName_.c_str());
  createdName_.clear();
}

void OutputFile::empty() {
  // Only a regular file holds content; a device or a pipe has none to drop.
  if (S_ISREG(fileInfo(stream_).st_mode) && ftruncate(fileno(stream_), 0) != 0) fail("cannot create");
}

bool OutputFile::create(const char* name) {
  if (!open(name)) return false;
  empty();
  return !failed();
}

void OutputFile::fail(const char* what) {
  if (error_.empty()) error_ = std::string(what) + " " + label_ + ": " + std::strerror(errno);
}

void OutputFile::writeOut(std::string_view text) {
  if (std::fflush(stream_) != 0) return fail("cannot write");
  const int fd = fileno(stream_);
  if (fd < 0) {  // a stream in memory
    if (std::fwrite(text.data(), 1, text.size(), stream_) != text.size() || std::fflush(stream_) != 0)
      fail("cannot write");
    return;
  }
  if (regular_) {
    if (!writeToFile(fd, text)) fail("cannot write");
    return;
  }
  // A console that takes nothing (a paused pager) is waited for, but not
  // once an interruption waits: the rest is dropped and the program ends.
  if (writeToConsole(fd, text, kConsoleWaitMs, interruptionPending) == Written::failed) fail("cannot write");
}

void OutputFile::write(std::string_view text) {
  if (stream_ == nullptr || text.empty()) return;
  HoldInterruptions hold;
  if (pending_.size() + text.size() > kMostPending) {
    flush();
    if (text.size() > kMostPending) return writeOut(text);
  }
  pending_.append(text);
}

void OutputFile::put(char byte) { write(std::string_view(&byte, 1)); }

void OutputFile::writeNumber(unsigned long long value) { write(std::to_string(value)); }

void OutputFile::flush() {
  if (stream_ == nullptr) return;
  HoldInterruptions hold;
  if (!pending_.empty()) writeOut(pending_);
  pending_.clear();
}

void OutputFile::close() {
  if (stream_ == nullptr) return;
  flush();
  unregisterOutput(this);
  if (owned_ && std::fclose(stream_) != 0) fail("cannot write");
  stream_ = nullptr;
  owned_ = false;
}

bool OutputFile::isTerminal() const {
  const int fd = stream_ == nullptr ? -1 : fileno(stream_);
  return fd != -1 && isatty(fd) == 1;
}

void OutputFile::throwIfFailed() const {
  if (failed()) throw OutputError(error_);
}

void OutputFile::writePendingNow() noexcept {
  const int fd = stream_ == nullptr ? -1 : fileno(stream_);
  if (fd < 0) return;
  if (regular_)
    writeToFile(fd, pending_);
  else
    writeToConsole(fd, pending_, kConsoleWaitMs, [] { return true; });
}

int endWithFailure(std::string_view program, OutputFile& console, const std::exception& error) {
  console.flush();
  const bool outOfMemory = dynamic_cast<const std::bad_alloc*>(&error) != nullptr;
  return reportError(program, outOfMemory ? "out of memory" : error.what());
}

int reportFailures(std::string_view program, std::initializer_list<const OutputFile*> outputs) {
  int status = 0;
  for (const OutputFile* output : outputs) {
    if (!output->failed()) continue;
    status = reportError(program, output->error());
  }
  return status;
}
