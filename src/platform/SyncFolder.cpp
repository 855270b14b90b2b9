#include "platform/SyncFolder.h"

#include <fcntl.h>
#include <unistd.h>

#include "platform/FileFacts.h"

namespace platform {

bool SyncFolderOf(const std::string& path) {
  const std::string folder = FolderPart(path);
  const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool synced = ::fsync(fd) == 0;
  return ::close(fd) == 0 && synced;
}

}  // namespace platform
