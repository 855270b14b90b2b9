#include "platform/ProcessPriority.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/FileSearch.h"
#include "platform/IntegerText.h"

namespace platform {

bool SetProcessNiceValue(int nice) {
  // Linux keeps a nice value per thread; the main thread decides whether the
  // system allows it, the others follow.
  const pid_t self = getpid();
  if (setpriority(PRIO_PROCESS, static_cast<id_t>(self), nice) != 0) return false;
  for (const auto& task : ListFolder("/proc/self/task/")) {
    const auto thread = ParseInteger(task.name);
    if (thread && *thread != self) setpriority(PRIO_PROCESS, static_cast<id_t>(*thread), nice);
  }
  return true;
}

int ProcessNiceValue() {
  errno = 0;
  return getpriority(PRIO_PROCESS, static_cast<id_t>(getpid()));
}

}  // namespace platform
