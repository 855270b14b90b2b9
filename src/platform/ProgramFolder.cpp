#include "platform/ProgramFolder.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "platform/FileFacts.h"

namespace platform {

std::string ExecutablePath() {
  std::error_code error;
  const auto path = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::string() : path.string();
}

std::string FindProgramFolder() {
  const char* home = std::getenv("NOLT2_HOME");
  if (home != nullptr && *home != '\0') return WithTrailingSlash(home);
  return FolderPart(ExecutablePath());
}

}  // namespace platform
