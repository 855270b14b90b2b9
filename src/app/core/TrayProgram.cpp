#include "app/core/TrayProgram.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/FileFacts.h"
#include "platform/ProgramFolder.h"

namespace {

constexpr char kTrayProgramName[] = "nolt2-tray";

}  // namespace

int ExecTrayProgram(char** argv) {
  // Found from this executable's real place, never from PATH: a copy started
  // through a link or another name runs its own tray program.
  const std::string tray = platform::FolderPart(platform::ExecutablePath()) + kTrayProgramName;
  execv(tray.c_str(), argv);
  std::fprintf(stderr, "nolt2: cannot start %s (%s); install the program again.\n", tray.c_str(),
               std::strerror(errno));
  return 1;
}
