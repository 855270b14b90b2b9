#include "platform/RuntimeFolder.h"

#include <sys/stat.h>
#include <unistd.h>

#include "platform/OthersAccess.h"

namespace platform {

TRuntimeFolder ChooseRuntimeFolder(const std::string& sessionFolder, const std::string& ownFolder) {
  // The session's folder is made by the system; it is never made here.
  if (IsPrivateFolder(sessionFolder)) return {sessionFolder + "/", {}};
  ::mkdir(ownFolder.c_str(), 0700);
  struct stat facts {};
  if (::lstat(ownFolder.c_str(), &facts) == 0 && S_ISDIR(facts.st_mode) && facts.st_uid == getuid()) {
    // Ours, whatever umask made it: others have no business in it.
    if ((facts.st_mode & 077) == 0 || ::chmod(ownFolder.c_str(), 0700) == 0) return {ownFolder + "/", {}};
  }
  return {{}, ownFolder + " belongs to another user or is not a folder; remove it so that the copies of this "
                          "program can find each other."};
}

TRuntimeFolder UserRuntimeFolder() {
  const std::string uid = std::to_string(getuid());
  return ChooseRuntimeFolder("/run/user/" + uid, "/tmp/nolt2-" + uid);
}

}  // namespace platform
