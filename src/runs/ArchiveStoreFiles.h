#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

// Tells which of the files a source mask finds belong to the archive store
// rather than to the user: in the archive folder, the archives, volumes, logs
// and temporary files of the runs, and the staging folders of the fetch with
// their marks. A mask that covers the archive folder would otherwise pack
// every older archive into the next one. The folder is known by its identity
// on the disk, whatever path a mask reaches it by.
class TArchiveStoreFiles {
 public:
  explicit TArchiveStoreFiles(const std::string& archiveFolder);

  bool Holds(const std::string& path);

 private:
  struct FolderId {
    dev_t device;
    ino_t inode;
    bool operator==(const FolderId&) const = default;
  };
  enum class FolderRole { Other, ArchiveFolder, Staging };

  static std::optional<FolderId> IdOf(const std::string& folder, bool followLink);
  // Looked up once per folder: the files of one folder come in a row.
  FolderRole RoleOf(const std::string& folder);

  std::optional<FolderId> archiveFolder_;
  std::vector<FolderId> stagingFolders_;
  std::unordered_map<std::string, FolderRole> roles_;
};
