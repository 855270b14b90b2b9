/*
 * Turns an item's path on disk into its name in the archive by the caller's prefix, rename and
 * filename-only rules.
 */
#include "engines/sevenzip/ItemNaming.h"

#include <string_view>

#include "platform/CaseInsensitive.h"
#include "platform/FileFacts.h"

std::string StoredName(const std::string& path, unsigned fileIndex, const TNamingRules& rules) {
  std::string name = path;
  const std::string& prefix = rules.rootPrefix;
  // Example: path "/home/u/docs/a.txt" with prefix "/HOME/u/" leaves "docs/a.txt".
  if (!prefix.empty() && name.size() >= prefix.size() &&
      platform::EqualsIgnoringCase(std::string_view(name).substr(0, prefix.size()), prefix)) {
    name.erase(0, prefix.size());
  }
  if (rules.rename) rules.rename(fileIndex, name);
  // Only one leading "/" goes, and this includes one that the rename gave.
  if (!name.empty() && name.front() == '/') name.erase(0, 1);
  if (rules.storeOnlyFilename) name = platform::FileNamePart(name);
  return name;
}
