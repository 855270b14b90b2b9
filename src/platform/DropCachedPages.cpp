#include "platform/DropCachedPages.h"

#include <fcntl.h>
#include <unistd.h>

namespace platform {

bool DropCachedPages(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return false;
  // Pages still to be written back would stay in the cache.
  const bool written = ::fdatasync(fd) == 0;
  ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
  ::close(fd);
  return written;
}

}  // namespace platform
