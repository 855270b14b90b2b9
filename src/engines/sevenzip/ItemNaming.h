#pragma once

#include <functional>
#include <string>

struct TNamingRules {
  std::string rootPrefix;  // removed from the front, letter case not significant; ends with "/"
  bool storeOnlyFilename = false;
  // May replace the name after the root prefix is gone.
  std::function<void(unsigned fileIndex, std::string& name)> rename;
};

// The name an item is stored under: the root prefix removed, then the drive
// part of the path (its leading "/", archive names are relative), then, when
// asked, everything up to the last "/".
std::string StoredName(const std::string& path, unsigned fileIndex, const TNamingRules& rules);
