#pragma once

#include <string>

namespace platform {

// Writes back what of the file is not on the disk yet and asks the system to
// forget its cached copy, so that the next read comes from the disk itself
// and shows what was really stored there. False when the file cannot be
// opened or written back; forgetting is advice a file system may not follow
// (tmpfs keeps files only in that cache).
bool DropCachedPages(const std::string& path);

}  // namespace platform
