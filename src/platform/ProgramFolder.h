#pragma once

#include <string>

namespace platform {

// Full path of the running executable, read once while the program starts:
// after a package upgrade replaces the file, the system names the running
// one "... (deleted)".
std::string ExecutablePath();

// How the program folder, the folder of the settings and list files, was found.
enum class ProgramFolderKind {
  Named,     // NOLT2_HOME
  Portable,  // the executable's folder, which holds "Nolt2.ini"
  PerUser,   // the user's own folder of an installed copy
};

struct TProgramFolder {
  std::string Path;  // ends with "/"
  ProgramFolderKind Kind;
};

// The rule on given facts: the named folder when it is not empty; else the
// executable's folder when it holds "Nolt2.ini"; else "nolt2/" in the
// configuration home. Whether the executable's folder can be written plays no
// part: an installed copy never writes beside its executable.
TProgramFolder ChooseProgramFolder(const std::string& namedFolder, const std::string& executableFolder,
                                   const std::string& configHome);

// The rule on this process: NOLT2_HOME, the executable's folder and the
// user's configuration home ($XDG_CONFIG_HOME, else ~/.config/).
TProgramFolder LocateProgramFolder();

// Makes the per-user folder (mode 0700, with missing folders above it) on the
// first start; the folders of the other kinds are the user's to make. False
// when it cannot be made.
bool MakeProgramFolder(const TProgramFolder& folder);

}  // namespace platform
