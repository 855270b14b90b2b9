#pragma once

#include <mutex>
#include <set>
#include <string>

#include "platform/InputFile.h"

namespace testsupport {

// The paths of the files read through the program's input files, from any
// thread, as long as it lives.
class FilesRead {
 public:
  FilesRead() {
    platform::SetReadHookForTesting([this](const std::string& path, std::uint64_t) {
      const std::lock_guard lock(mutex_);
      read_.insert(path);
      return 0;
    });
  }
  ~FilesRead() { platform::SetReadHookForTesting({}); }
  FilesRead(const FilesRead&) = delete;
  FilesRead& operator=(const FilesRead&) = delete;

  template <typename Paths>
  bool All(const Paths& paths) {
    const std::lock_guard lock(mutex_);
    for (const std::string& path : paths) {
      if (!read_.contains(path)) return false;
    }
    return true;
  }

 private:
  std::mutex mutex_;
  std::set<std::string> read_;
};

}  // namespace testsupport
