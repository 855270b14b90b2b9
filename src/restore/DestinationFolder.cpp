/*
 * Reaches paths below the destination one segment at a time with openat and O_NOFOLLOW, starting
 * from a descriptor of the destination opened once in the constructor. Probe reports what stands
 * at a path without making anything. OpenFolder walks the same way, makes missing folders on
 * request, and keeps the 32 folders opened last in a mutex-guarded list, so that items in one
 * folder reuse its descriptor. Failures become English reasons through BlockedBy and
 * SystemErrorText.
 */
#include "restore/DestinationFolder.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "restore/ItemPaths.h"
#include "restore/RestoreError.h"

namespace {

constexpr std::size_t kFoldersKeptOpen = 32;
constexpr mode_t kNewFolderMode = 0777;  // less the user's umask

// Opens one segment below an open folder as a folder, without following a link.
int OpenSegment(int folder, const std::string& segment) {
  // With O_NOFOLLOW a link in the segment's place makes the open fail rather than be followed.
  return ::openat(folder, segment.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// Why a segment could not be opened as a folder.
std::string BlockedBy(int folder, const std::string& segment, int error) {
  struct stat facts {};
  // Only a link or a non-folder explains ELOOP or ENOTDIR; any other errno, or a segment that
  // fstatat cannot see, falls back to the system's text.
  if ((error == ELOOP || error == ENOTDIR) && ::fstatat(folder, segment.c_str(), &facts, AT_SYMLINK_NOFOLLOW) == 0) {
    if (S_ISLNK(facts.st_mode)) return "the folder " + segment + " is a link, which is never followed";
    if (!S_ISDIR(facts.st_mode)) return "a file named " + segment + " stands where a folder must be";
  }
  return "the folder " + segment + " cannot be opened: " + SystemErrorText(error);
}

}  // namespace

std::string SystemErrorText(int error) { return std::strerror(error); }

TDestinationFolder::TDestinationFolder(const std::string& path) : path_(path) {
  std::error_code failure;
  std::filesystem::create_directories(path, failure);
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    // An error from making the folders is reported in preference to open's errno.
    const int error = failure ? failure.value() : errno;
    throw ERestoreError("The folder " + path + " cannot be used: " + SystemErrorText(error));
  }
  root_ = std::make_shared<const TFileDescriptor>(fd);
}

TDestinationFolder::TProbe TDestinationFolder::Probe(const std::string& relative) const {
  // Holds only the folder opened last: each move assignment into it closes the one before, so at
  // most one descriptor of the walk stays open.
  TFileDescriptor holder;
  int folder = root_->Get();
  const std::string parent = ParentOf(relative);
  std::size_t start = 0;
  while (start < parent.size()) {
    const auto slash = parent.find('/', start);
    const std::string segment = parent.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    const int next = OpenSegment(folder, segment);
    if (next < 0) {
      // A missing parent means the path is missing too; any other failure blocks the whole path.
      if (errno == ENOENT) return {TState::Missing, {}};
      return {TState::Blocked, BlockedBy(folder, segment, errno)};
    }
    holder = TFileDescriptor(next);
    folder = next;
    start = slash == std::string::npos ? parent.size() : slash + 1;
  }
  struct stat facts {};
  // AT_SYMLINK_NOFOLLOW makes a link at the last segment report as Other rather than as what it
  // points at.
  if (::fstatat(folder, LastSegmentOf(relative).c_str(), &facts, AT_SYMLINK_NOFOLLOW) != 0) {
    return {errno == ENOENT ? TState::Missing : TState::Other, {}};
  }
  if (S_ISREG(facts.st_mode)) return {TState::File, {}};
  if (S_ISDIR(facts.st_mode)) return {TState::Folder, {}};
  return {TState::Other, {}};
}

TDestinationFolder::TFolder TDestinationFolder::OpenFolder(const std::string& relative, bool make,
                                                           std::string& error) {
  if (relative.empty()) return root_;
  {
    const std::lock_guard lock(mutex_);
    for (auto it = recent_.begin(); it != recent_.end(); ++it) {
      if (it->first != relative) continue;
      // A hit moves to the front, so the list runs from most to least recently used and pop_back
      // drops the oldest.
      recent_.splice(recent_.begin(), recent_, it);
      return it->second;
    }
  }
  // From the destination down, one segment at a time.
  TFolder folder = root_;
  std::size_t start = 0;
  while (start < relative.size()) {
    const auto slash = relative.find('/', start);
    const std::string segment = relative.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    int next = OpenSegment(folder->Get(), segment);
    if (next < 0 && errno == ENOENT && make) {
      // EEXIST is allowed because another thread may make the same folder between the failed open
      // and mkdirat; the second OpenSegment then opens it.
      if (::mkdirat(folder->Get(), segment.c_str(), kNewFolderMode) != 0 && errno != EEXIST) {
        error = "the folder " + segment + " cannot be made: " + SystemErrorText(errno);
        return nullptr;
      }
      next = OpenSegment(folder->Get(), segment);
    }
    if (next < 0) {
      error = BlockedBy(folder->Get(), segment, errno);
      return nullptr;
    }
    // Each step's folder replaces the last; the one above is closed once no other holder, such as
    // the list of recent folders, shares it.
    folder = std::make_shared<const TFileDescriptor>(next);
    start = slash == std::string::npos ? relative.size() : slash + 1;
  }
  const std::lock_guard lock(mutex_);
  recent_.emplace_front(relative, folder);
  if (recent_.size() > kFoldersKeptOpen) recent_.pop_back();
  return folder;
}
