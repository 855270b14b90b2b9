#pragma once

#include <string>

#include "update/UpdateFolder.h"

namespace update {

// Makes the verified setup program executable and starts that very file (not
// whatever its path names by now) detached, without a shell, in its folder,
// as: the path, "/silent", then the run parameters split the way a command
// line is. False when it could not be started.
bool StartSetupProgram(const TOpenedFile& verified, const std::string& path, const std::string& runParameters);

// Ends the process at once for the setup program: no clean-up, nothing saved.
[[noreturn]] void EndProcessAtOnce(int exitCode);

}  // namespace update
