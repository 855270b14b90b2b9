#include "platform/OwnerOnlyFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace platform {
namespace {

int CloseKeepingError(int fd) {
  const int error = errno;
  ::close(fd);
  errno = error;
  return -1;
}

// The umask may have taken bits from the creation mode, and a truncated file
// holds new content. Only a regular file: a device such as /dev/null keeps
// its mode. A file system without Unix modes (FAT) refuses the change; it has
// nothing to restrict, so that is no failure.
int RestrictToOwner(int fd) {
  struct stat facts {};
  if (::fstat(fd, &facts) == 0 && S_ISREG(facts.st_mode)) (void)::fchmod(fd, kOwnerOnlyFileMode);
  return fd;
}

// A file someone else put under the name: written through another name of it
// (a hard link), the write would reach a file elsewhere, so only a file with
// this one name is taken. It is truncated only then.
int TakeExisting(int fd, bool truncate) {
  struct stat facts {};
  if (::fstat(fd, &facts) != 0) return CloseKeepingError(fd);
  if (!S_ISREG(facts.st_mode)) return fd;
  if (facts.st_nlink > 1) {
    errno = EMLINK;
    return CloseKeepingError(fd);
  }
  if (!truncate) return fd;
  if (::ftruncate(fd, 0) != 0) return CloseKeepingError(fd);
  return RestrictToOwner(fd);
}

}  // namespace

int OpenOwnerOnlyFile(const std::string& path, int flags) {
  // A symbolic link under the name is refused (ELOOP), never followed.
  flags |= O_CLOEXEC | O_NOFOLLOW;
  const bool truncate = (flags & O_TRUNC) != 0;
  flags &= ~O_TRUNC;
  // Creating exclusively first tells a new file from an existing one without
  // a window in which another process could slip a file in between.
  for (int attempt = 0; attempt < 100; ++attempt) {
    int fd = ::open(path.c_str(), flags | O_CREAT | O_EXCL, kOwnerOnlyFileMode);
    if (fd >= 0) return RestrictToOwner(fd);
    if (errno != EEXIST || (flags & O_EXCL) != 0) return -1;
    fd = ::open(path.c_str(), flags & ~O_CREAT);
    if (fd >= 0) return TakeExisting(fd, truncate);
    if (errno != ENOENT) return -1;
    // Removed between the two calls: create it after all.
  }
  errno = EAGAIN;
  return -1;
}

}  // namespace platform
