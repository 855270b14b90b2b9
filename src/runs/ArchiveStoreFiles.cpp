/*
 * The constructor records the archive folder's device and inode, following a link. It does the
 * same for each staging folder whose program mark exists, without following a link. Holds sorts a
 * path by the folder part of its name. Every file in or below a staging folder belongs to the
 * store. In the archive folder itself, only run archive files and staging marks belong. RoleOf
 * caches the role of each folder string it meets and climbs to parents to find deeper staging
 * folders.
 */
#include "runs/ArchiveStoreFiles.h"

#include <sys/stat.h>

#include <algorithm>

#include "platform/FileFacts.h"
#include "runs/ArchiveFiles.h"
#include "runs/StagingFolders.h"

namespace {

bool IsStagingMark(const std::string& fileName) {
  return fileName == StagingMarkName(kStagingFolder) || fileName == StagingMarkName(kPreviousStagingFolder);
}

}  // namespace

TArchiveStoreFiles::TArchiveStoreFiles(const std::string& archiveFolder)
    : archiveFolder_(IdOf(archiveFolder, true)) {
  const std::string folder = platform::WithTrailingSlash(archiveFolder);
  for (const char* name : {kStagingFolder, kPreviousStagingFolder}) {
    // Only the program's own: a "tmp" the user keeps there holds the user's files.
    if (!platform::GetFileFacts(StagingMarkPath(folder + name))) continue;
    // lstat here, so a link that merely carries a staging folder's name is not taken as one.
    if (const auto id = IdOf(folder + name, false)) stagingFolders_.push_back(*id);
  }
}

bool TArchiveStoreFiles::Holds(const std::string& path) {
  // When the archive folder could not be found on the disk, nothing is counted as the store's.
  if (!archiveFolder_) return false;
  switch (RoleOf(platform::FolderPart(path))) {
    case FolderRole::Staging:
      return true;
    case FolderRole::ArchiveFolder: {
      const std::string name = platform::FileNamePart(path);
      return IsRunArchiveFile(name) || IsStagingMark(name);
    }
    case FolderRole::Other:
      break;
  }
  return false;
}

std::optional<TArchiveStoreFiles::FolderId> TArchiveStoreFiles::IdOf(const std::string& folder, bool followLink) {
  struct stat facts {};
  // An empty folder part stands for the current folder.
  const char* path = folder.empty() ? "." : folder.c_str();
  if ((followLink ? stat(path, &facts) : lstat(path, &facts)) != 0 || !S_ISDIR(facts.st_mode)) return std::nullopt;
  return FolderId{facts.st_dev, facts.st_ino};
}

TArchiveStoreFiles::FolderRole TArchiveStoreFiles::RoleOf(const std::string& folder) {
  if (const auto known = roles_.find(folder); known != roles_.end()) return known->second;
  FolderRole role = FolderRole::Other;
  const auto id = IdOf(folder, true);
  if (id && id == archiveFolder_) {
    role = FolderRole::ArchiveFolder;
  } else if (id && std::find(stagingFolders_.begin(), stagingFolders_.end(), *id) != stagingFolders_.end()) {
    role = FolderRole::Staging;
  } else if (!stagingFolders_.empty() && folder.size() > 1) {
    // Below a staging folder, at any depth.
    const std::string parent = platform::FolderPart(folder.substr(0, folder.size() - 1));
    if (!parent.empty() && RoleOf(parent) == FolderRole::Staging) role = FolderRole::Staging;
  }
  // Every result is cached, Other included, and the recursion caches each parent on the way.
  roles_.emplace(folder, role);
  return role;
}
