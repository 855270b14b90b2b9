#pragma once

#include <sys/stat.h>

namespace testsupport {

// Sets the process umask for the life of the object.
class ScopedUmask {
 public:
  explicit ScopedUmask(mode_t mask) : previous_(::umask(mask)) {}
  ~ScopedUmask() { ::umask(previous_); }
  ScopedUmask(const ScopedUmask&) = delete;
  ScopedUmask& operator=(const ScopedUmask&) = delete;

 private:
  mode_t previous_;
};

// The permission bits of the file at path; 0 when it cannot be read.
inline mode_t PermissionsOf(const char* path) {
  struct stat facts {};
  return ::stat(path, &facts) == 0 ? facts.st_mode & 07777 : 0;
}

}  // namespace testsupport
