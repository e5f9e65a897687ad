/*
 * Opens inputs that users name, and builds the messages of the AudioErrors that sample readers
 * throw.
 */
#include "sample_reader.hpp"

#include <cerrno>
#include <cstring>

NamedInput openNamed(const std::string& name, const std::string& label) {
  NamedInput input;
  // For "-" the reader uses standard input, which is left unowned and so is never closed here.
  input.file = stdin;
  if (name != "-") {
    input.file = std::fopen(name.c_str(), "rb");
    if (input.file == nullptr) throw AudioError("cannot read \"" + name + "\": " + std::strerror(errno));
    input.owned = true;
  }
  int refused = 0;
  // fopen can succeed on a directory, so fstat's result decides: a directory is refused as EISDIR.
  if (::fstat(fileno(input.file), &input.info) != 0) refused = errno;
  else if (S_ISDIR(input.info.st_mode)) refused = EISDIR;
  if (refused != 0) {
    if (input.owned) std::fclose(input.file);
    throw AudioError(readError(label, refused));
  }
  return input;
}

std::string readError(const std::string& label, int reason) {
  return "cannot read " + label + ": " + std::strerror(reason);
}

AudioError longerThanListened(const std::string& label) {
  // With 6 * 3600 seconds, the message reads "longer than 6 hours".
  return AudioError(label + " is longer than " + std::to_string(static_cast<int>(kLongestRecordingSeconds / 3600)) +
                    " hours, more than this program listens to");
}
