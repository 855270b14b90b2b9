#pragma once

#include <string>

namespace update {

// Each setup program waits in a folder named after its signed version, inside
// the update folder.
std::string VersionFolder(const std::string& updateFolder, const std::string& version);

// Removes the downloads of versions that are not newer than the installed
// one, and files left directly in the update folder. Touches nothing when the
// update folder is missing or another user could change it.
void RemoveOutdatedDownloads(const std::string& updateFolder, const std::string& installedVersion);

}  // namespace update
