/*
 * Tries three ways in turn to rename without replacing. First comes renameat2 with
 * RENAME_NOREPLACE, then a hard link followed by removal of the old name, then an existence check
 * before a plain rename. Each step is reached only when the step before reports an unsupported
 * operation.
 */
#include "platform/RenameWithoutReplacing.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace platform {
namespace {

bool Unsupported(int error) { return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP; }

}  // namespace

bool RenameWithoutReplacing(const std::string& from, const std::string& to) {
  return RenameWithoutReplacingAt(AT_FDCWD, from, to);
}

bool RenameWithoutReplacingAt(int folder, const std::string& from, const std::string& to) {
  if (::renameat2(folder, from.c_str(), folder, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (!Unsupported(errno)) return false;
  // linkat fails with EEXIST when the name is taken, so the link itself is the check; the result
  // of the unlink is not looked at.
  if (::linkat(folder, from.c_str(), folder, to.c_str(), 0) == 0) {
    ::unlinkat(folder, from.c_str(), 0);
    return true;
  }
  // EPERM is what link reports on a file system that cannot make hard links.
  if (errno != EPERM && !Unsupported(errno)) return false;
  struct stat taken {};
  if (::fstatat(folder, to.c_str(), &taken, AT_SYMLINK_NOFOLLOW) == 0) {
    errno = EEXIST;
    return false;
  }
  if (errno != ENOENT) return false;
  return ::renameat(folder, from.c_str(), folder, to.c_str()) == 0;
}

}  // namespace platform
