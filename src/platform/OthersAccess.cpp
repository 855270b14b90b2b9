#include "platform/OthersAccess.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace platform {

namespace {

std::string Resolved(const std::string& path) {
  char resolved[PATH_MAX];
  if (::realpath(path.c_str(), resolved) != nullptr) return resolved;
  // A file still to be made: its folder decides.
  const auto slash = path.find_last_of('/');
  if (slash == std::string::npos || slash == 0) return path;
  if (::realpath(path.substr(0, slash).c_str(), resolved) == nullptr) return path;
  return std::string(resolved) + path.substr(slash);
}

std::string Parent(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return {};
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The first of the path and the folders above it that someone else could change.
std::optional<TOpenToOthers> FirstOpenOnTheWay(std::string current) {
  bool childIsUsers = false;
  while (!current.empty()) {
    struct stat facts {};
    if (::lstat(current.c_str(), &facts) != 0) {
      // What is not there holds no settings yet.
      if (errno != ENOENT) return TOpenToOthers{current, "cannot be examined"};
    } else {
      if (facts.st_uid != getuid() && facts.st_uid != 0) {
        return TOpenToOthers{current, "belongs to user " + std::to_string(facts.st_uid)};
      }
      // A link's own mode means nothing; a sticky folder such as /tmp lets no
      // one else rename what this user owns in it.
      const bool modeCounts = !S_ISLNK(facts.st_mode) &&
                              !(S_ISDIR(facts.st_mode) && (facts.st_mode & S_ISVTX) != 0 && childIsUsers);
      if (modeCounts && (facts.st_mode & S_IWOTH) != 0) return TOpenToOthers{current, "can be written by every user"};
      if (modeCounts && (facts.st_mode & S_IWGRP) != 0) return TOpenToOthers{current, "can be written by its group"};
      childIsUsers = facts.st_uid == getuid();
    }
    if (current == "/") break;
    current = Parent(current);
  }
  return std::nullopt;
}

}  // namespace

std::optional<TOpenToOthers> FindOpenToOthers(const std::string& path) {
  // Where the file really lies, and the folders that hold the links leading there.
  if (auto open = FirstOpenOnTheWay(path)) return open;
  return FirstOpenOnTheWay(Resolved(path));
}

std::string TOpenToOthers::Refusal(const std::string& file) const {
  return "The settings in " + file + " are not used: " + Path + " " + Problem +
         ". Make it yours and writable by you alone (chmod go-w), check what it holds, and start the program again.";
}

bool KeepFromOthers(const std::string& file) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat facts {};
  const bool kept = ::fstat(fd, &facts) == 0 && S_ISREG(facts.st_mode) && facts.st_uid == getuid() &&
                    ((facts.st_mode & 077) == 0 || ::fchmod(fd, facts.st_mode & 0700) == 0);
  ::close(fd);
  return kept;
}

bool IsPrivateFolder(const std::string& folder) {
  struct stat facts {};
  return ::lstat(folder.c_str(), &facts) == 0 && S_ISDIR(facts.st_mode) && facts.st_uid == getuid() &&
         (facts.st_mode & 077) == 0;
}

}  // namespace platform
