#pragma once

#include <cstdio>
#include <string>

// A stream read byte by byte that remembers why a read failed, as an
// OutputFile remembers a failed write: the caller reads on to the end and
// reports error() once.
class InputFile {
 public:
  // Wraps an open stream, such as stdin, that this object does not close;
  // `label` names it in the error ("standard input").
  InputFile(std::FILE* stream, std::string label) : stream_(stream), label_(std::move(label)) {}

  // The next byte, or EOF at the end or after a failed read.
  int get();

  bool failed() const { return !error_.empty(); }
  // "cannot read <label>: <reason>", taken when the read failed.
  const std::string& error() const { return error_; }

 private:
  std::FILE* stream_;
  std::string label_;
  std::string error_;
};
