#pragma once

#include <string>

namespace platform {

// The folder where this user's running copies meet (their socket and lock),
// found the same way by a copy the desktop started and by one from cron,
// which has no XDG_RUNTIME_DIR: it follows from the user id alone.
// /run/user/UID when that is a folder only the user can enter, else
// /tmp/nolt2-UID, made 0700. Ends with "/".
struct TRuntimeFolder {
  std::string Path;     // empty when no safe folder is to be had
  std::string Problem;  // then: what the user is to do
};
TRuntimeFolder UserRuntimeFolder();

// The same rule on given places, for the tests.
TRuntimeFolder ChooseRuntimeFolder(const std::string& sessionFolder, const std::string& ownFolder);

}  // namespace platform
