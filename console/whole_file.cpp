/*
 * Replaces a file in one step. It resolves the name through links, writes a hidden temporary file
 * beside the target, syncs it and renames it over the target, removing the temporary on any
 * failure. cannotWriteWhole only checks in advance that the target is not a directory and that its
 * directory takes new files.
 */
#include "whole_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "interruption.hpp"

namespace {

// The file a name leads to: a symbolic link followed, even to a file that
// is not there yet.
std::string resolved(const std::string& name) {
  // When weakly_canonical reports an error, the name is used as it was given.
  std::error_code error;
  const std::filesystem::path path = std::filesystem::weakly_canonical(name, error);
  return error ? name : path.string();
}

std::string directoryOf(const std::string& path) {
  const std::filesystem::path parent = std::filesystem::path(path).parent_path();
  // A bare name such as "out.txt" has an empty parent, so its directory is ".".
  return parent.empty() ? "." : parent.string();
}

std::string failure(const std::string& name, int error) {
  return "cannot write \"" + name + "\": " + std::strerror(error);
}

bool writeAll(int fd, std::string_view content) {
  while (!content.empty()) {
    const ssize_t wrote = ::write(fd, content.data(), content.size());
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) return false;
    content.remove_prefix(static_cast<std::size_t>(wrote));
  }
  return true;
}

}  // namespace

std::optional<std::string> cannotWriteWhole(const std::string& name) {
  const std::string target = resolved(name);
  struct stat about {};
  // stat fails for a target that is not there yet; that is no refusal, since writeWhole creates
  // it.
  if (::stat(target.c_str(), &about) == 0 && S_ISDIR(about.st_mode)) return failure(name, EISDIR);
  // Creating and renaming an entry needs write and search permission on the directory; access's
  // errno becomes the reason.
  if (::access(directoryOf(target).c_str(), W_OK | X_OK) != 0) return failure(name, errno);
  return std::nullopt;
}

std::optional<std::string> writeWhole(const std::string& name, std::string_view content) {
  HoldInterruptions hold;
  const std::string target = resolved(name);
  // For "/tmp/out.txt" the pattern is "/tmp/.out.txt.XXXXXX", whose six X's mkstemp replaces.
  std::string temporary = directoryOf(target) + "/." + std::filesystem::path(target).filename().string() + ".XXXXXX";
  // mkstemp rewrites the X's in place, so it gets a writable, NUL-terminated copy.
  std::vector<char> pattern(temporary.begin(), temporary.end());
  pattern.push_back('\0');
  const int fd = ::mkstemp(pattern.data());
  if (fd == -1) return failure(name, errno);
  // The name mkstemp chose is kept so that every failure path below can unlink it.
  temporary = pattern.data();
  struct stat old {};
  // The new file keeps the old one's permissions, or gets what a new file gets.
  if (::stat(target.c_str(), &old) == 0) {
    ::fchmod(fd, old.st_mode & 07777);
  } else {
    // The umask can only be read by setting it, so it is set to 0 and put back at once.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
  }
  const bool written = writeAll(fd, content) && ::fsync(fd) == 0;
  // errno is taken here because close may change it.
  const int writeError = errno;
  if (::close(fd) != 0 || !written) {
    ::unlink(temporary.c_str());
    // When writing and syncing succeeded, the failure was close's, and errno now holds its reason.
    return failure(name, written ? errno : writeError);
  }
  if (::rename(temporary.c_str(), target.c_str()) != 0) {
    // Saved before unlink, which may overwrite errno.
    const int renameError = errno;
    ::unlink(temporary.c_str());
    return failure(name, renameError);
  }
  return std::nullopt;
}
