/*
 * Takes a non-blocking exclusive flock on a directory descriptor opened read-only, and maps each
 * failure onto a State with strerror's text. The descriptor stays open until destruction, even
 * when the lock was refused.
 */
#include "platform/FolderLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform {

TFolderLock::TFolderLock(const std::string& folder) {
  fd_ = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd_ < 0) {
    const int error = errno;
    // A path that is absent or is not a folder counts as Missing; any other open error, such as
    // EACCES, counts as Unreadable.
    state_ = error == ENOENT || error == ENOTDIR ? State::Missing : State::Unreadable;
    error_ = std::strerror(error);
    return;
  }
  int result;
  do {
    result = ::flock(fd_, LOCK_EX | LOCK_NB);
  } while (result != 0 && errno == EINTR);
  if (result == 0) {
    state_ = State::Held;
    return;
  }
  const int error = errno;
  state_ = error == EWOULDBLOCK ? State::Busy : State::Unsupported;
  error_ = std::strerror(error);
}

TFolderLock::~TFolderLock() {
  // Closing the descriptor releases the lock.
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace platform
