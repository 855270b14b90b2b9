#include "support/RefusedModeChange.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <atomic>
#include <cerrno>

namespace {

std::atomic<bool> refused{false};

template <typename Function>
Function Next(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

}  // namespace

namespace testsupport {

RefusedModeChange::RefusedModeChange() { refused = true; }
RefusedModeChange::~RefusedModeChange() { refused = false; }

}  // namespace testsupport

// Defined in the test program, these take the place of the C library's for
// every caller in it.
extern "C" int chmod(const char* path, mode_t mode) noexcept {
  if (refused) {
    errno = EPERM;
    return -1;
  }
  static const auto next = Next<int (*)(const char*, mode_t)>("chmod");
  return next(path, mode);
}

extern "C" int fchmod(int fd, mode_t mode) noexcept {
  if (refused) {
    errno = EPERM;
    return -1;
  }
  static const auto next = Next<int (*)(int, mode_t)>("fchmod");
  return next(fd, mode);
}
