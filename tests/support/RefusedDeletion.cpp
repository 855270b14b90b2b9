#include "support/RefusedDeletion.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cerrno>
#include <utility>
#include <mutex>

namespace {

// Plain pointers: unlink is called during the program's start and end too.
std::mutex refusedMutex;
const std::string* refusedPath = nullptr;

}  // namespace

namespace testsupport {

RefusedDeletion::RefusedDeletion(std::string path) {
  const std::lock_guard lock(refusedMutex);
  refusedPath = new std::string(std::move(path));
}

RefusedDeletion::~RefusedDeletion() {
  const std::lock_guard lock(refusedMutex);
  delete std::exchange(refusedPath, nullptr);
}

}  // namespace testsupport

// Defined in the test program, it takes the place of the C library's for
// every caller in it.
extern "C" int unlink(const char* path) noexcept {
  {
    const std::lock_guard lock(refusedMutex);
    if (refusedPath != nullptr && *refusedPath == path) {
      errno = EPERM;
      return -1;
    }
  }
  static const auto next = reinterpret_cast<int (*)(const char*)>(dlsym(RTLD_NEXT, "unlink"));
  return next(path);
}
