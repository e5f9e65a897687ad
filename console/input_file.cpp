/*
 * Reads bytes one at a time and keeps the reason of only the first failed read.
 */
#include "input_file.hpp"

#include <cerrno>
#include <cstring>

int InputFile::get() {
  const int byte = std::getc(stream_);
  if (byte == EOF && std::ferror(stream_) && error_.empty())
    error_ = "cannot read " + label_ + ": " + std::strerror(errno);
  return byte;
}
