#include "platform/SyncFolder.h"

#include "platform/FileFacts.h"

namespace platform {

// Syncs the folder that holds the name of path.
bool SyncFolderOf(const std::string& path) { return SyncToDisk(FolderPart(path)); }

}  // namespace platform
