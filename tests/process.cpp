/*
 * Starts a program as a forked child with pipes, files or a given descriptor as its standard
 * streams, under optional address-space and file-size limits, and reaps it afterwards. spawnWith
 * builds argv, forks, rewires and limits the child, then execs; spawn only fills a Launch. The
 * returned pipe ends stay open in the parent for the caller, and waitFor collects each child's
 * status and peak memory.
 */
#include "process.hpp"

#include <csignal>
#include <fcntl.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

Spawned spawnWith(const std::string& program, const fs::path& dir, const Launch& launch) {
  int in[2], out[2];
  if (pipe(in) != 0 || pipe(out) != 0) throw std::runtime_error("pipe");
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const std::string& argument : launch.arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(127);
    // A named file takes the place of a pipe; for output, outFile wins over outFd.
    const int input = launch.inFile ? open(launch.inFile, O_RDONLY) : in[0];
    const int output = launch.outFile ? open(launch.outFile, O_WRONLY | O_CREAT | O_TRUNC, 0644)
                       : launch.outFd != -1 ? launch.outFd
                                            : out[1];
    dup2(input, 0);
    dup2(output, 1);
    if (launch.errFile) dup2(open(launch.errFile, O_WRONLY | O_CREAT | O_TRUNC, 0644), 2);
    // The child closes every pipe end so that its standard input sees end of file once the parent
    // closes toChild.
    for (int fd : {in[0], in[1], out[0], out[1]}) close(fd);
    const rlimit limit{launch.addressSpace, launch.addressSpace};
    setrlimit(RLIMIT_AS, &limit);
    if (launch.fileSize != RLIM_INFINITY) {
      // A file that grows past it fails to grow, as on a full disk.
      signal(SIGXFSZ, SIG_IGN);
      const rlimit size{launch.fileSize, launch.fileSize};
      setrlimit(RLIMIT_FSIZE, &size);
    }
    execv(program.c_str(), argv.data());
    // If chdir or execv fails, the child exits with 127, which waitFor reports as the status.
    _exit(127);
  }
  close(in[0]);
  close(out[1]);
  // Pipe ends with no use because a file or descriptor stands in are closed here and returned as
  // -1.
  if (launch.inFile) close(in[1]);
  if (launch.outFile || launch.outFd != -1) close(out[0]);
  return {pid, launch.inFile ? -1 : in[1], launch.outFile || launch.outFd != -1 ? -1 : out[0]};
}

Spawned spawn(const std::string& program, const fs::path& dir, const char* inFile, const char* outFile) {
  Launch launch;
  launch.inFile = inFile;
  launch.outFile = outFile;
  return spawnWith(program, dir, launch);
}


Ended waitFor(pid_t pid) {
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  // A child killed by signal 9 gives 128 + 9 = 137; ru_maxrss is in kilobytes on Linux.
  return {WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), usage.ru_maxrss};
}

