#pragma once

#include <string>

namespace platform {

// An exclusive lock on a folder, taken on the folder itself (opened for
// reading), so it leaves no file behind and holds against every process that
// asks, whatever its user or program folder. Released when the object goes.
class TFolderLock {
 public:
  enum class State {
    Held,
    Busy,         // another process holds it
    Missing,      // there is no folder at the path
    Unreadable,   // the folder cannot be opened; Error() says why
    Unsupported,  // the file system has no such locks: nothing is held
  };

  // Tries once and never waits.
  explicit TFolderLock(const std::string& folder);
  ~TFolderLock();
  TFolderLock(const TFolderLock&) = delete;
  TFolderLock& operator=(const TFolderLock&) = delete;

  State Status() const { return state_; }
  const std::string& Error() const { return error_; }

 private:
  int fd_ = -1;
  State state_ = State::Unsupported;
  std::string error_;
};

}  // namespace platform
