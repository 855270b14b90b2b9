#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The regular files of one folder (not links) as listed at one moment, for the lookups
// the catalogue makes without regard to letter case. One listing serves a
// whole rescan, so its cost does not grow with the square of the archives.
class TFolderSnapshot {
 public:
  struct File {
    std::string Name;
    std::u32string FoldedName;
    std::int64_t Size = 0;
  };

  explicit TFolderSnapshot(std::string folder);

  const std::string& Folder() const { return folder_; }
  const std::vector<File>& Files() const { return files_; }
  // The name as it stands in the folder.
  std::optional<std::string> FindIgnoringCase(const std::string& name) const;
  // The files that "base.*" finds: the base name itself and every name that
  // continues it with a dot, so an archive with its volumes and its log.
  std::vector<const File*> FilesWithBaseName(const std::string& baseName) const;

 private:
  std::string folder_;
  std::vector<File> files_;  // sorted by folded name, as ListFolder gives them
};

// "Data01" for ".../Data01.zip".
std::string BaseNameOf(const std::string& path);
