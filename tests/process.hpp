#pragma once

// Starting a built program with chosen standard streams and limits, and
// waiting for it: for tests that a folder of fixed files cannot express.

#include <sys/resource.h>
#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

struct Spawned {
  pid_t pid;
  int toChild;    // the child's standard input, or -1
  int fromChild;  // the child's standard output, or -1
};

// How to start a program: its arguments, and files or a descriptor in place
// of the pipes for its standard streams.
struct Launch {
  std::vector<std::string> arguments;
  const char* inFile = nullptr;
  const char* outFile = nullptr;
  const char* errFile = nullptr;
  int outFd = -1;                // used as standard output when no outFile is named
  rlim_t addressSpace = RLIM_INFINITY;
  rlim_t fileSize = RLIM_INFINITY;  // the largest file it may write, in bytes
};

struct Ended {
  int status;
  long peakKilobytes;
};

// Starts `program` in `dir`. Standard input and output are pipes unless the
// launch names something else for them.
Spawned spawnWith(const std::string& program, const std::filesystem::path& dir, const Launch& launch);

// spawnWith with files, or pipes, for standard input and output.
Spawned spawn(const std::string& program, const std::filesystem::path& dir, const char* inFile = nullptr,
              const char* outFile = nullptr);

// Waits for `pid` to end: its status (128 + n for signal n) and peak memory.
Ended waitFor(pid_t pid);
