/*
 * Routes the big-integer library's allocations through malloc and realloc wrappers. When an
 * allocation fails, they print the saved program name with "out of memory" and leave with
 * _Exit(1). The name is copied into a fixed buffer beforehand, so reporting needs no allocation.
 */
#include "exact_count.hpp"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>

namespace {

// Called from inside the library's C code, with memory gone: nothing here
// may allocate or throw.
char programName[64] = "";

[[noreturn]] void outOfMemory() {
  std::fputs(programName, stderr);
  std::fputs(": out of memory\n", stderr);
  // _Exit ends at once, without running atexit handlers or destructors.
  std::_Exit(1);
}

void* allocate(std::size_t size) {
  void* block = std::malloc(size);
  if (block == nullptr) outOfMemory();
  return block;
}

// The old size the library passes is not needed by realloc.
void* reallocate(void* block, std::size_t, std::size_t size) {
  void* moved = std::realloc(block, size);
  if (moved == nullptr) outOfMemory();
  return moved;
}

void release(void* block, std::size_t) { std::free(block); }

}  // namespace

void exitWhenCountMemoryRunsOut(std::string_view program) {
  // A longer name is cut to 63 bytes so that the terminating NUL always fits.
  const std::size_t length = std::min(program.size(), sizeof programName - 1);
  std::memcpy(programName, program.data(), length);
  programName[length] = '\0';
  mp_set_memory_functions(allocate, reallocate, release);
}
