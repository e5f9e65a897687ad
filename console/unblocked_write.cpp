/*
 * Wraps write(2) for descriptors that may stall and for regular files, going on after partial
 * writes and EINTR. Async-signal-safe use needs only poll, write and fstat.
 */
#include "unblocked_write.hpp"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

Written writeToConsole(int fd, std::string_view text, int waitMs, bool (*giveUp)()) {
  while (!text.empty()) {
    pollfd ready{fd, POLLOUT, 0};
    const int polled = poll(&ready, 1, waitMs);
    if (polled < 0 && errno != EINTR) return Written::failed;
    // A poll interrupted by a signal falls through here like a timeout, so giveUp is asked again
    // before any more waiting.
    if (polled <= 0) {
      if (giveUp()) return Written::dropped;
      continue;
    }
    const ssize_t written = ::write(fd, text.data(), std::min<std::size_t>(text.size(), PIPE_BUF));
    // EAGAIN, from a non-blocking descriptor that filled after poll said it was ready, goes back
    // to polling.
    if (written < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (written < 0) return Written::failed;
    text.remove_prefix(static_cast<std::size_t>(written));
  }
  return Written::all;
}

bool writeToFile(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t written = ::write(fd, text.data(), text.size());
    if (written < 0 && errno == EINTR) continue;
    // A write taking no bytes would loop forever. It is reported as EIO so callers still find a
    // reason in errno.
    if (written <= 0) {
      if (written == 0) errno = EIO;
      return false;
    }
    text.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

bool isRegularFile(int fd) {
  struct stat info {};
  return fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
}
