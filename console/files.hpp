#pragma once

#include <cstdio>
#include <exception>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "interruption.hpp"

// Makes sure descriptors 0, 1 and 2 are open, so that no file the program
// opens later can take their place; a closed one is replaced by a read-only
// /dev/null (reads give end of input, writes fail as they would have).
void guardStandardStreams();

// True when `in`, just opened on `name` (null when opening failed), can be
// read: otherwise writes a one-line warning naming the file and the reason
// (the open's errno, or a directory) to standard error.
bool readable(std::FILE* in, const char* name, std::string_view program);

// Opens `name` for reading; null, after readable()'s warning, when it cannot be read.
std::FILE* openInput(const char* name, std::string_view program);

// When reading `name` failed part way (`readError`, the errno taken at the
// failed read, is not 0), warns that only what came before was read.
void warnIfReadFailed(int readError, const char* name, std::string_view program);

// Opens `name`, a file the user named, for reading; null, after a one-line
// error naming the file and the reason, when it cannot be read.
std::FILE* openRequiredInput(const char* name, std::string_view program);

// warnIfReadFailed, then closes an input opened by openInput (null is fine).
void closeInput(std::FILE* in, const char* name, std::string_view program, int readError);

// Appends everything `in` holds to `text` (a null `in` adds nothing).
// Returns the errno of a failed read, taken at the read, or 0.
int readWhole(std::FILE* in, std::string& text);

// How a bounded read ended: the errno of a failed read (or 0), and whether
// it stopped early at a NUL byte (no text holds one) or past the limit.
struct BoundedRead {
  int error = 0;
  bool nulByte = false;
  bool tooLong = false;
};
// Appends what `in` holds to `text`, stopping at the first NUL byte or once
// more than `most` bytes were read, so that /dev/zero or an endless pipe
// ends at once.
BoundedRead readBounded(std::FILE* in, std::string& text, std::size_t most);

// True when `name` is read once, as it comes: "-" (standard input), or a
// name for a pipe, a FIFO, a terminal or a socket (/dev/stdin on a pipe).
// A regular file, or a name that cannot be looked at, is not.
bool namesAStream(const std::string& name);

// The size of the regular file behind `in`, or 0 when it is none (or null).
std::size_t regularFileSize(std::FILE* in);

// An output that remembers its first failure instead of raising it. Text
// waits in memory until flush(), which hands it to the system in one write,
// so a flushed line leaves whole; an interruption writes out what waits (see
// interruption.hpp).
class OutputFile final : public PendingWriter {
 public:
  OutputFile() = default;
  // Wraps an already open stream, such as stdout, that this object does not close.
  OutputFile(std::FILE* stream, std::string label);
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  ~OutputFile();

  // Opens `name` for writing, creating it when missing but keeping its
  // content; a symbolic link is written through only to a file that is
  // there. False, with the reason kept, when that fails.
  bool open(const char* name);
  // True when this and `other` are open on one regular file (two names, or
  // a link): their writes would garble each other.
  bool isSameFileAs(const OutputFile& other) const;
  // When isSameFileAs(other), keeps that as this output's failure and
  // returns true.
  bool refuseSameFile(const OutputFile& other);
  // For a start that failed: closes and removes the file when open() made it,
  // so the directory is left as it was.
  void discardIfCreated();
  // Empties the file opened by open().
  void empty();
  // open() then empty().
  bool create(const char* name);

  void write(std::string_view text);
  void put(char byte);
  void writeNumber(unsigned long long value);
  void flush();
  // Flushes and closes a file this object created.
  void close();

  // True when the output is a terminal.
  bool isTerminal() const;

  bool failed() const { return !error_.empty(); }
  // "cannot create ..." or "cannot write ...", naming the file and the reason.
  const std::string& error() const { return error_; }
  // Throws OutputError carrying error() when a write has failed.
  void throwIfFailed() const;

  // For the interruption handler only: writes the waiting text with write(2)
  // and nothing else; what a console does not take within a moment is dropped.
  void writePendingNow() noexcept override;

 private:
  void fail(const char* what);
  void writeOut(std::string_view text);

  std::FILE* stream_ = nullptr;
  bool owned_ = false;
  bool regular_ = false;
  std::string createdName_;  // the file open() made, until it is kept  // a regular file, written in full; otherwise a console
  std::string label_;
  std::string error_;
  std::string pending_;
};

// A write to an output failed; what() names the output and the reason.
class OutputError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Ends a run that failed with `error`: flushes `console`, writes
// "<program>: <error>" to standard error ("out of memory" for std::bad_alloc)
// and returns exit status 1.
int endWithFailure(std::string_view program, OutputFile& console, const std::exception& error);

// Writes "<program>: <error>" to standard error for every failed output and
// returns the exit status: 0 when none failed, 1 otherwise.
int reportFailures(std::string_view program, std::initializer_list<const OutputFile*> outputs);
