/*
 * Runs the shutdown command as a child process and waits for it. A non-empty override runs through
 * /bin/sh -c, and the default is looked up on PATH by posix_spawnp.
 */
#include "platform/Shutdown.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdlib>

extern char** environ;

namespace platform {

bool RequestShutdown() {
  const char* override = std::getenv("NOLT2_SHUTDOWN_COMMAND");
  const char* shellArgs[] = {"/bin/sh", "-c", override, nullptr};
  const char* poweroffArgs[] = {"systemctl", "poweroff", nullptr};
  char* const* args = const_cast<char* const*>(override != nullptr && *override != '\0' ? shellArgs : poweroffArgs);
  pid_t child = 0;
  if (posix_spawnp(&child, args[0], nullptr, nullptr, args, environ) != 0) return false;
  int status = 0;
  // A wait cut short by a signal is retried; any other failure gives false.
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return false;
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace platform
