#pragma once

#include <string>

namespace platform {

// Gives the file at from the name to unless that name is taken: a file of the
// name is never replaced, as rename() would do. False with errno set (EEXIST
// when the name is taken); the file then keeps its old name.
//
// renameat2 with RENAME_NOREPLACE decides in one step. A file system without
// that flag (NFS, some FUSE mounts) gets a hard link under the new name and
// the old name removed; one without hard links either (FAT through FUSE) gets
// a check that the name is free right before a plain rename, which only
// another program writing into the folder at that very moment could defeat.
bool RenameWithoutReplacing(const std::string& from, const std::string& to);
// The same for two names in the open folder (a relative name counts from it).
bool RenameWithoutReplacingAt(int folder, const std::string& from, const std::string& to);

}  // namespace platform
