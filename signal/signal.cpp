/*
 * Reads a signal stream into one run of symbols with separators dropped, and matches codes against
 * it by position. readSignal can also note where the first byte that is neither a dot nor a dash
 * sits; it feeds the position tracker only until it finds one.
 */
#include "signal.hpp"

#include <cerrno>
#include <vector>

#include <sys/stat.h>

namespace {

// The size of the regular file behind `in`, or 0 for a pipe or a device.
std::size_t regularSizeOf(std::FILE* in) {
  struct stat info {};
  return fstat(fileno(in), &info) == 0 && S_ISREG(info.st_mode) ? static_cast<std::size_t>(info.st_size) : 0;
}

}  // namespace

int readSignal(std::FILE* in, std::string& morse, std::optional<OtherByte>* firstOther) {
  if (in == nullptr) return 0;
  morse.reserve(morse.size() + regularSizeOf(in));
  std::vector<char> chunk(1 << 16);
  std::size_t got = 0;
  PositionTracker position;
  bool looking = firstOther != nullptr;
  while ((got = std::fread(chunk.data(), 1, chunk.size(), in)) > 0) {
    for (std::size_t i = 0; i < got; ++i) {
      const auto byte = static_cast<unsigned char>(chunk[i]);
      const TextPosition here = looking ? position.next(byte) : TextPosition{};
      if (isSeparator(byte)) continue;
      morse.push_back(chunk[i]);
      if (looking && byte != '.' && byte != '-') {
        *firstOther = OtherByte{byte, here};
        looking = false;
      }
    }
  }
  return std::ferror(in) ? errno : 0;
}

bool codeMatchesAt(std::string_view morse, std::string_view code, std::size_t pos) {
  // pos <= size is tested first so that morse.size() - pos cannot wrap. With size 5, pos 3 and a
  // 3-byte code, the test is 3 <= 2, which is false.
  return pos <= morse.size() && code.size() <= morse.size() - pos &&
         morse.compare(pos, code.size(), code) == 0;
}
