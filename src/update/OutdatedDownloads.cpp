/*
 * Removes every download that is not newer than the installed version, working through folder
 * descriptors so that each step acts on the folder that was opened rather than on whatever a path
 * names later. RemoveOutdatedDownloads gives up on a folder another user could change or that this
 * user does not own. Otherwise it lists the folder with Entries, unlinks each entry that is not a
 * folder, and passes each version folder that is not newer to RemoveFolder.
 */
#include "update/OutdatedDownloads.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string_view>
#include <vector>

#include "update/UpdateFolder.h"
#include "update/VersionCompare.h"

namespace update {

namespace {

// Owns one descriptor and closes it once; copying is deleted so that two copies can never close
// the same number.
class TFolderDescriptor {
 public:
  // The folder itself, never through a link; -1 when it cannot be opened.
  TFolderDescriptor(int at, const char* name) : fd_(openat(at, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)) {}
  ~TFolderDescriptor() {
    if (fd_ >= 0) close(fd_);
  }
  TFolderDescriptor(const TFolderDescriptor&) = delete;
  TFolderDescriptor& operator=(const TFolderDescriptor&) = delete;
  int Get() const { return fd_; }

 private:
  int fd_;
};

struct TEntry {
  std::string Name;
  bool IsFolder = false;
};

std::vector<TEntry> Entries(int folder) {
  std::vector<TEntry> entries;
  // fdopendir hands its descriptor to closedir, so a duplicate is listed and the caller's
  // descriptor stays open for the fstatat and unlinkat calls that follow.
  const int listing = dup(folder);
  if (listing < 0) return entries;
  DIR* directory = fdopendir(listing);
  if (directory == nullptr) {
    close(listing);
    return entries;
  }
  while (const dirent* entry = readdir(directory)) {
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    struct stat facts {};
    // Not following links, a link to a folder counts as a file and is unlinked, never entered; an
    // entry gone since readdir is skipped.
    if (fstatat(folder, entry->d_name, &facts, AT_SYMLINK_NOFOLLOW) != 0) continue;
    entries.push_back({std::string(name), S_ISDIR(facts.st_mode)});
  }
  closedir(directory);
  return entries;
}

// Links are removed as links; a folder inside stays, and with it its parent.
void RemoveFolder(int parent, const std::string& name) {
  {
    // The inner scope closes the descriptor before the folder itself is removed.
    const TFolderDescriptor folder(parent, name.c_str());
    if (folder.Get() < 0) return;
    for (const TEntry& entry : Entries(folder.Get())) {
      if (!entry.IsFolder) unlinkat(folder.Get(), entry.Name.c_str(), 0);
    }
  }
  // Removal fails while a subfolder or an undeletable file is left, so the folder then simply
  // stays.
  unlinkat(parent, name.c_str(), AT_REMOVEDIR);
}

}  // namespace

std::string VersionFolder(const std::string& updateFolder, const std::string& version) {
  return updateFolder + version + "/";
}

void RemoveOutdatedDownloads(const std::string& updateFolder, const std::string& installedVersion) {
  if (ForeignWritableParent(updateFolder)) return;
  const TFolderDescriptor folder(AT_FDCWD, WithoutTrailingSlash(updateFolder).c_str());
  struct stat facts {};
  // Only a folder this user owns is cleaned.
  if (folder.Get() < 0 || fstat(folder.Get(), &facts) != 0 || facts.st_uid != geteuid()) return;
  for (const TEntry& entry : Entries(folder.Get())) {
    if (!entry.IsFolder) {
      unlinkat(folder.Get(), entry.Name.c_str(), 0);
    } else if (!IsNewerVersion(installedVersion, entry.Name)) {
      RemoveFolder(folder.Get(), entry.Name);
    }
  }
}

}  // namespace update
