#include "exact_count.hpp"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

std::string programName;

[[noreturn]] void outOfMemory() {
  const std::string message = programName + ": out of memory\n";
  std::fwrite(message.data(), 1, message.size(), stderr);
  std::_Exit(1);
}

void* allocate(std::size_t size) {
  void* block = std::malloc(size);
  if (block == nullptr) outOfMemory();
  return block;
}

void* reallocate(void* block, std::size_t, std::size_t size) {
  void* moved = std::realloc(block, size);
  if (moved == nullptr) outOfMemory();
  return moved;
}

void release(void* block, std::size_t) { std::free(block); }

}  // namespace

void exitWhenCountMemoryRunsOut(std::string_view program) {
  programName = program;
  mp_set_memory_functions(allocate, reallocate, release);
}
