#pragma once

#include <string>
#include <string_view>

namespace platform {

// Whatever the umask: nothing the program makes is for other users to read or change.
constexpr unsigned kPrivateFileMode = 0600;

// Writes the whole content to a temporary file beside the path and renames it
// over the path, so a reader sees either the old or the new file, never a part.
bool WriteFileAtomically(const std::string& path, std::string_view content, unsigned mode);

}  // namespace platform
