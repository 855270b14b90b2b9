#pragma once

#include <string>

namespace platform {

// The user's home folder: HOME when it is an absolute path, else the home of
// the user's account entry, else "/". Ends with "/".
std::string HomeFolder();

// The base of the user's configuration files: XDG_CONFIG_HOME when it is an
// absolute path (a relative one is ignored, as the XDG rules say), else
// ~/.config/. Ends with "/".
std::string ConfigHomeFolder();

// The base of the user's cache files: XDG_CACHE_HOME when it is an absolute
// path, else ~/.cache/. Ends with "/".
std::string CacheHomeFolder();

// Makes the folder and any missing folders above it with mode 0700, whatever
// the umask; folders that exist are left as they are. False when it cannot
// be made.
bool MakePrivateFolders(const std::string& folder);

}  // namespace platform
