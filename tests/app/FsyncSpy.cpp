// Preloaded into the program by a test: every fsync and fdatasync is noted
// with the path of its descriptor and the file's size at that moment, in the
// file named by FSYNC_SPY_LOG, then passed on to the system.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

void Note(int fd) {
  const char* log = std::getenv("FSYNC_SPY_LOG");
  if (log == nullptr) return;
  char path[4096];
  const std::string link = "/proc/self/fd/" + std::to_string(fd);
  const ssize_t length = readlink(link.c_str(), path, sizeof path - 1);
  if (length <= 0) return;
  path[length] = '\0';
  struct stat st {};
  fstat(fd, &st);
  if (FILE* out = std::fopen(log, "a")) {
    std::fprintf(out, "%s\t%lld\n", path, static_cast<long long>(st.st_size));
    std::fclose(out);
  }
}

template <typename Function>
Function Next(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" int fsync(int fd) {
  Note(fd);
  static const auto next = Next<int (*)(int)>("fsync");
  return next(fd);
}

extern "C" int fdatasync(int fd) {
  Note(fd);
  static const auto next = Next<int (*)(int)>("fdatasync");
  return next(fd);
}
