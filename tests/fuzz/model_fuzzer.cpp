// Fuzzes the model reader on small model files: whatever the bytes, a model
// is either refused with a reason or read and then scores every sentence of
// a short signal without a fault, through the same path the programs take.

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "language_model.hpp"
#include "sentence_search.hpp"
#include "vocabulary.hpp"

namespace {

// A file of `size` bytes from `data` that lives only in memory; -1 when it
// cannot be made.
int memoryFile(const std::uint8_t* data, std::size_t size) {
  const int fd = memfd_create("model", MFD_CLOEXEC);
  if (fd == -1) return -1;
  if (::write(fd, data, size) != static_cast<ssize_t>(size)) {
    ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const int fd = memoryFile(data, size);
  if (fd == -1) return 0;
  try {
    const LanguageModel model("/proc/self/fd/" + std::to_string(fd));
    const Vocabulary vocabulary(model);
    const ScoringSettings scoring;
    SearchSettings settings;
    settings.best = 3;
    for (const char* morse : {"", ".", "-.-", ".-..-.", "...---..."})
      bestSentences(morse, vocabulary, model, scoring, settings);
  } catch (const ModelError&) {
  }
  ::close(fd);
  return 0;
}
