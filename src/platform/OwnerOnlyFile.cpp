#include "platform/OwnerOnlyFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace platform {
namespace {

// The umask may have taken bits from the creation mode, and a truncated file
// holds new content. Only a regular file: a device such as /dev/null keeps
// its mode. A file system without Unix modes (FAT) refuses the change; it has
// nothing to restrict, so that is no failure.
int RestrictToOwner(int fd) {
  struct stat facts {};
  if (::fstat(fd, &facts) == 0 && S_ISREG(facts.st_mode)) (void)::fchmod(fd, kOwnerOnlyFileMode);
  return fd;
}

}  // namespace

int OpenOwnerOnlyFile(const std::string& path, int flags) {
  flags |= O_CLOEXEC;
  // Creating exclusively first tells a new file from an existing one without
  // a window in which another process could slip a file in between.
  for (int attempt = 0; attempt < 100; ++attempt) {
    int fd = ::open(path.c_str(), flags | O_CREAT | O_EXCL, kOwnerOnlyFileMode);
    if (fd >= 0) return RestrictToOwner(fd);
    if (errno != EEXIST || (flags & O_EXCL) != 0) return -1;
    fd = ::open(path.c_str(), flags & ~O_CREAT);
    if (fd >= 0) return (flags & O_TRUNC) != 0 ? RestrictToOwner(fd) : fd;
    if (errno != ENOENT) return -1;
    // Removed between the two calls: create it after all.
  }
  errno = EAGAIN;
  return -1;
}

}  // namespace platform
