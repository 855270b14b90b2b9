#pragma once

#include <string>

namespace platform {

// Forces the folder that holds path to the disk, so that a name just created
// or renamed there survives a power cut as the file's data does after fsync.
// False when the folder cannot be opened or synced.
bool SyncFolderOf(const std::string& path);

}  // namespace platform
