#pragma once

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
// pattern, without "." and "..", sorted without regard to letter case. Empty
// when the folder cannot be read.
std::vector<FolderEntry> ListFolder(const std::string& folder, std::string_view pattern = "*");

}  // namespace platform
