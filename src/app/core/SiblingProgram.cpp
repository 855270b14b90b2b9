#include "app/core/SiblingProgram.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/FileFacts.h"
#include "platform/ProgramFolder.h"

int ExecSiblingProgram(const char* name, char** argv) {
  // Found from this executable's real place, never from PATH: a copy started
  // through a link or another name runs its own siblings.
  const std::string program = platform::FolderPart(platform::ExecutablePath()) + name;
  execv(program.c_str(), argv);
  std::fprintf(stderr, "nolt2: cannot start %s (%s); install the program again.\n", program.c_str(),
               std::strerror(errno));
  return 1;
}
