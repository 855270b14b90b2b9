#pragma once

#include <string>

namespace platform {

// Full path of the running executable.
std::string ExecutablePath();

// The folder that holds the settings and list files: the executable's folder,
// or NOLT2_HOME when that is set; always ending with "/".
std::string FindProgramFolder();

}  // namespace platform
