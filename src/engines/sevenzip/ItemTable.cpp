/*
 * Builds the table of things to store from a list of path names. Each name either names a path
 * directly or is split at its "*" into a folder to scan and an extension to match. TItemGatherer
 * holds the growing table: AddEntry decides for each name, ScanFolder walks a folder, and AddPath
 * turns each path into a row with its size, time and attributes, adding the size to the total.
 * GatherItems feeds the names in list order and then takes the table.
 */
#include "engines/sevenzip/ItemTable.h"

#include <optional>

#include "engines/sevenzip/FileTime.h"
#include "platform/FileFacts.h"
#include "platform/FileSearch.h"

namespace {

// Marks the attribute value as carrying a Unix mode in its high 16 bits.
constexpr std::uint32_t kUnixModeFlag = 0x8000;
// Only this many characters after the "*" are kept as the pattern.
constexpr std::size_t kMaxPatternLength = 8;
constexpr std::string_view kAnyExtension = ".*";

// Keeps a lone "/" so the root is not emptied: "/a//" becomes "/a", and "/" stays "/".
std::string WithoutTrailingSlash(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

class TItemGatherer {
 public:
  TItemGatherer(const TGatherOptions& options, const std::atomic<bool>& cancelRequested)
      : options_(options), cancelRequested_(cancelRequested) {}

  void AddEntry(const std::string& entry) {
    const auto star = entry.find('*');
    // Linux names may hold a "*": what exists under the entry's very name is
    // that file or folder, never a wildcard.
    if (star == std::string::npos || platform::GetFileFacts(WithoutTrailingSlash(entry))) {
      const std::string path = WithoutTrailingSlash(entry);
      if (!AddPath(path)) table_.notFound.push_back(path);
      return;
    }
    const std::string folder = platform::WithTrailingSlash(entry.substr(0, star));
    const std::string pattern = entry.substr(star + 1, kMaxPatternLength);
    const std::string folderPath = folder.size() > 1 ? folder.substr(0, folder.size() - 1) : std::string();
    if (!folderPath.empty() && platform::DirectoryExists(folderPath)) AddPath(folderPath);
    ScanFolder(folder, pattern);
  }

  TItemTable Take() {
    table_.rows.shrink_to_fit();
    return std::move(table_);
  }

 private:
  void ScanFolder(const std::string& folder, const std::string& pattern) {
    for (const platform::FolderEntry& entry : platform::ListFolder(folder)) {
      const std::string path = folder + entry.name;
      switch (entry.kind) {
        case platform::EntryKind::Folder:
        case platform::EntryKind::LinkedFolder:
          if (!options_.storeOnlyFilename) AddPath(path);
          // A linked folder is never entered, so a link cannot make a loop.
          if (options_.recurseDirs && entry.kind == platform::EntryKind::Folder) ScanFolder(path + '/', pattern);
          break;
        case platform::EntryKind::File:
          if (pattern == kAnyExtension || platform::ExtensionOf(entry.name) == pattern) AddPath(path);
          break;
        case platform::EntryKind::System:
          break;  // a FIFO or device would block the update
      }
      // Each level checks after its recursive call returns, so a set flag ends the whole scan, not
      // just the deepest folder.
      if (cancelRequested_) return;
    }
  }

  // False for nothing that can be stored.
  bool AddPath(const std::string& path) {
    const std::optional<platform::FileFacts> facts = platform::GetFileFacts(path);
    if (!facts || facts->isSystem) return false;
    TItemToStore item;
    item.path = path;
    item.size = facts->size;
    item.lastWriteTicks = lib7z::FileTimeTicksFromUnix(facts->lastWriteUnix);
    // Example: mode 0644 (0x1A4) puts 0x01A4 in the high half, above the 0x8000 flag.
    item.attributes = facts->dosAttributes | kUnixModeFlag | (facts->mode << 16);
    table_.totalSize += item.size;
    table_.rows.push_back(std::move(item));
    return true;
  }

  const TGatherOptions& options_;
  const std::atomic<bool>& cancelRequested_;
  TItemTable table_;
};

}  // namespace

bool TItemToStore::IsDirectory() const { return (attributes & platform::kAttrDirectory) != 0; }

TItemTable GatherItems(const std::vector<std::string>& files, const TGatherOptions& options,
                       const std::atomic<bool>& cancelRequested) {
  TItemGatherer gatherer(options, cancelRequested);
  for (const std::string& entry : files) gatherer.AddEntry(entry);
  return gatherer.Take();
}
