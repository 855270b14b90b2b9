// Preloaded into the program by a test: as the process ends, the list of
// what it has mapped (/proc/self/maps) is copied into the file named by
// MAPS_SPY_LOG.
#include <cstdio>
#include <cstdlib>

namespace {

__attribute__((destructor)) void CopyMapsAtExit() {
  const char* log = std::getenv("MAPS_SPY_LOG");
  if (log == nullptr) return;
  FILE* maps = std::fopen("/proc/self/maps", "r");
  FILE* out = std::fopen(log, "w");
  if (maps != nullptr && out != nullptr) {
    char buffer[4096];
    for (std::size_t read; (read = std::fread(buffer, 1, sizeof buffer, maps)) > 0;) std::fwrite(buffer, 1, read, out);
  }
  if (maps != nullptr) std::fclose(maps);
  if (out != nullptr) std::fclose(out);
}

}  // namespace
