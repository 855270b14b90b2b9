/*
 * Mounts a tmpfs of the given size and mode 0700 on the folder. A failed mount is recorded rather
 * than thrown.
 */
#include "support/SmallDisk.h"

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <vector>

namespace testsupport {

SmallDisk::SmallDisk(std::string folder, unsigned long bytes) : folder_(std::move(folder)) {
  const std::string options = "size=" + std::to_string(bytes) + ",mode=0700";
  mounted_ = ::mount("tmpfs", folder_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0;
}

SmallDisk::~SmallDisk() {
  // MNT_DETACH lets the unmount succeed even while files on the disk are still open.
  if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);
}

void SmallDisk::Fill(const std::string& filler) const {
  const int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  const std::vector<char> block(4096, 'f');
  // Whole 4096-byte blocks are written until one fails, and then single bytes fill the remainder.
  while (fd >= 0 && ::write(fd, block.data(), block.size()) > 0) {
  }
  // The last bytes of a page the blocks did not fit in.
  while (fd >= 0 && ::write(fd, block.data(), 1) > 0) {
  }
  if (fd >= 0) ::close(fd);
}

}  // namespace testsupport
