#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

enum class EntryKind {
  File,          // a regular file, also through a link
  Folder,        // a real directory
  LinkedFolder,  // a link to a directory: never entered, so no loops
  System,        // FIFO, socket, device, dangling link: never opened
};

struct FolderEntry {
  std::string name;
  EntryKind kind;
};

// "*" any run, "?" one character, letter case not significant; a pattern
// ending in ".*" also matches names without an extension, so "*.*" matches
// every name.
bool MatchesFileSearchPattern(std::string_view name, std::string_view pattern);

// The entries of a folder ("" is the current folder) whose names match the
// pattern, without "." and "..", sorted without regard to letter case, and
// the errno value of a failure to open or read the folder (0 when it was read
// whole; the entries read before a failure are kept).
struct FolderListing {
  std::vector<FolderEntry> entries;
  int error = 0;
};
FolderListing ReadFolder(const std::string& folder, std::string_view pattern = "*");
// While set, reading a folder for which the hook answers an errno value other
// than 0 fails with that value (tests run as root, whom no folder's rights
// stop). Tests only; pass an empty function to remove it.
void SetFolderReadFailureForTesting(std::function<int(const std::string& folder)> hook);
// The same entries, for callers to whom a folder that cannot be read is an empty one.
std::vector<FolderEntry> ListFolder(const std::string& folder, std::string_view pattern = "*");

}  // namespace platform
