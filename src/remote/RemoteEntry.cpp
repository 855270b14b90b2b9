/*
 * Turns lines of the remote list into a folder and a name, into absolute remote paths, and into
 * the relative local folder under the staging folder. It also screens server names before they
 * become local file names. All of it is string work: nothing here touches the disk or the server.
 */
#include "remote/RemoteEntry.h"

#include <vector>

#include "platform/ControlCharacters.h"

TRemoteEntry SplitRemoteEntry(std::string_view entry) {
  const auto slash = entry.rfind('/');
  if (slash == std::string_view::npos) return {std::string(), std::string(entry)};
  return {std::string(entry.substr(0, slash)), std::string(entry.substr(slash + 1))};
}

bool IsWildcardName(std::string_view name) { return name.find('*') != std::string_view::npos; }

std::string RemoteFolderPath(std::string_view folder) {
  while (!folder.empty() && folder.front() == '/') folder.remove_prefix(1);
  return "/" + std::string(folder);
}

std::string RemoteFilePath(std::string_view folderPath, std::string_view name) {
  std::string path(folderPath);
  if (path.empty() || path.back() != '/') path += '/';
  return path + std::string(name);
}

std::string LocalFolderOf(std::string_view remoteFolderPath) {
  std::vector<std::string_view> levels;
  while (!remoteFolderPath.empty()) {
    const auto slash = remoteFolderPath.find('/');
    const std::string_view level = remoteFolderPath.substr(0, slash);
    remoteFolderPath.remove_prefix(slash == std::string_view::npos ? remoteFolderPath.size() : slash + 1);
    // Empty and "." levels vanish, so "/srv//./x" gives "srv/x/". A ".." above the top is dropped:
    // "/a/../../b" pushes a, pops it, ignores the second "..", then pushes b, giving "b/".
    if (level.empty() || level == ".") continue;
    if (level == "..") {
      if (!levels.empty()) levels.pop_back();
      continue;
    }
    levels.push_back(level);
  }
  std::string local;
  for (const auto level : levels) {
    local += level;
    local += '/';
  }
  return local;
}

bool IsSafeRemoteName(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
         !platform::HasControlCharacter(name);
}
