#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

#include "recording.hpp"

// The longest recording listened to: longer ones are refused with an
// AudioError once this much has been read (the listening keeps a few bytes
// for every millisecond heard).
constexpr double kLongestRecordingSeconds = 6 * 3600;

// One kind of sound (a recording, headerless samples, the sound system's
// capture) read as it comes: its first channel, before AudioSource checks
// the samples and the length. Each kind throws AudioError naming its label.
class SampleReader {
 public:
  virtual ~SampleReader() = default;
  virtual double rate() const = 0;
  // Up to `most` more samples into `block`, replacing what it held; an
  // empty block at the end.
  virtual void read(std::vector<float>& block, std::size_t most) = 0;
  // Whether the sound may go on without end, so that no length limit holds.
  virtual bool endless() const { return false; }
};

// A file a user names, or standard input for "-": open, with what it is.
struct NamedInput {
  std::FILE* file = nullptr;
  bool owned = false;  // opened here: the reader's to close (standard input never is)
  struct stat info {};
};

// Opens `name` (standard input for "-"); throws AudioError, naming `label`,
// when it cannot be read or is a directory.
NamedInput openNamed(const std::string& name, const std::string& label);

// "cannot read <label>: <why errno `reason` says>".
std::string readError(const std::string& label, int reason);

// The refusal of a recording longer than kLongestRecordingSeconds.
AudioError longerThanListened(const std::string& label);
