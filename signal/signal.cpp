#include "signal.hpp"

#include <cerrno>
#include <vector>

#include "files.hpp"
#include "interruption.hpp"
#include "messages.hpp"

int readSignal(std::FILE* in, std::string& morse, std::optional<OtherByte>* firstOther) {
  if (in == nullptr) return 0;
  morse.reserve(morse.size() + regularFileSize(in));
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

void warnOfOtherByte(const std::optional<OtherByte>& other, const char* name, std::string_view program) {
  if (other)
    warn(program, std::string("\"") + name + "\" holds " + describe(*other) + ", neither a dot nor a dash");
}

std::string escapedForTerminal(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string shown;
  shown.reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte == '\\') {
      shown += "\\\\";
    } else if (byte < 0x20 || byte >= 0x7f) {
      shown += "\\x";
      shown += kHex[byte >> 4];
      shown += kHex[byte & 15];
    } else {
      shown += c;
    }
  }
  return shown;
}

void announceSignal(OutputFile& console, std::string_view morse) {
  HoldInterruptions wholeLine;
  if (console.isTerminal())
    console.write(escapedForTerminal(morse));
  else
    console.write(morse);
  console.put('\n');
  console.flush();
  console.write("Trying..\n");
}

bool codeMatchesAt(std::string_view morse, std::string_view code, std::size_t pos) {
  return pos <= morse.size() && code.size() <= morse.size() - pos &&
         morse.compare(pos, code.size(), code) == 0;
}
