#pragma once

#include <string>

namespace platform {

constexpr unsigned kOwnerOnlyFileMode = 0600;

// Archives, their logs and fetched copies hold copies of the user's private
// files, so every such file the program makes is readable and writable by its
// owner alone, whatever the umask. Opens path with the open(2) access flags
// given (O_WRONLY or O_RDWR, plus O_TRUNC, O_APPEND or O_EXCL as wanted),
// creating the file when it is missing. A file this call creates or truncates
// gets mode 0600; an existing file opened without O_TRUNC keeps its mode, so a
// choice the user made for it stays. A link under the name is refused, never
// written through: a symbolic one (ELOOP) and a regular file with a second
// name (EMLINK), so a link planted under the name of a file about to be
// written cannot make it truncate or fill another file. Returns the
// descriptor (close-on-exec), or -1 with errno set.
int OpenOwnerOnlyFile(const std::string& path, int flags);

}  // namespace platform
