/*
 * Finds the folder that holds the settings and list files. A NOLT2_HOME value comes first. Next is
 * the executable's folder, but only when it holds Nolt2.ini. Otherwise the folder is nolt2/ under
 * the configuration home. The executable path is read from /proc/self/exe once, during static
 * initialisation, and every later call returns that cached text.
 */
#include "platform/ProgramFolder.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "platform/FileFacts.h"
#include "platform/UserFolders.h"

namespace platform {

namespace {

const std::string& ExecutablePathAtStart() {
  // A function-local static is set up once, even when several threads ask at the same moment; a
  // failed read leaves it empty for the life of the process.
  static const std::string path = [] {
    std::error_code error;
    const auto link = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string() : link.string();
  }();
  return path;
}

// Read while the program is loaded, before any caller can ask late.
[[maybe_unused]] const std::string& kExecutablePathAtStart = ExecutablePathAtStart();

}  // namespace

std::string ExecutablePath() { return ExecutablePathAtStart(); }

TProgramFolder ChooseProgramFolder(const std::string& namedFolder, const std::string& executableFolder,
                                   const std::string& configHome) {
  if (!namedFolder.empty()) return {WithTrailingSlash(namedFolder), ProgramFolderKind::Named};
  const std::string portable = WithTrailingSlash(executableFolder);
  if (!portable.empty() && FileExists(portable + "Nolt2.ini")) return {portable, ProgramFolderKind::Portable};
  return {WithTrailingSlash(configHome) + "nolt2/", ProgramFolderKind::PerUser};
}

TProgramFolder LocateProgramFolder() {
  const char* named = std::getenv("NOLT2_HOME");
  return ChooseProgramFolder(named != nullptr ? named : "", FolderPart(ExecutablePath()), ConfigHomeFolder());
}

bool MakeProgramFolder(const TProgramFolder& folder) {
  // Only the per-user folder is ever created; a named or portable folder gives true without any
  // disk access.
  return folder.Kind != ProgramFolderKind::PerUser || MakePrivateFolders(folder.Path);
}

}  // namespace platform
