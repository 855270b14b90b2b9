// Times the two scans of the archive runs against what they must match:
// the sub-folder mask over a large tree against find(1), and a catalogue
// rescan of logs of 50 MB against the same folder with logs of 1 KB.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/DateTime.h"
#include "runs/Catalogue.h"
#include "runs/RunLogFormat.h"
#include "runs/SourceSelection.h"

namespace {

constexpr int kTopFolders = 20;
constexpr int kSubFolders = 10;
constexpr int kFilesPerFolder = 1000;  // 200 000 files in all
constexpr int kArchives = 2000;
constexpr off_t kLargeLog = 50LL << 20;
constexpr off_t kSmallLog = 1 << 10;
constexpr int kRepeats = 3;

// The shortest of a few runs, in seconds: the machine is shared.
double BestSeconds(const std::function<void()>& work) {
  double best = 1e9;
  for (int i = 0; i < kRepeats; ++i) {
    const auto start = std::chrono::steady_clock::now();
    work();
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  return best;
}

void CreateEmpty(const std::string& path) {
  const int fd = open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
  if (fd >= 0) close(fd);
}

void MakeTree(const std::string& root) {
  for (int top = 0; top < kTopFolders; ++top) {
    const std::string topFolder = root + "t" + std::to_string(top) + "/";
    mkdir(topFolder.c_str(), 0755);
    for (int sub = 0; sub < kSubFolders; ++sub) {
      const std::string folder = topFolder + "s" + std::to_string(sub) + "/";
      mkdir(folder.c_str(), 0755);
      for (int file = 0; file < kFilesPerFolder; ++file) CreateEmpty(folder + "f" + std::to_string(file) + ".dat");
    }
  }
}

// A log with its real first and last lines and the given length; the middle
// is a hole, so 2 000 logs of 50 MB take no disk.
void MakeLog(const std::string& path, off_t length, TDateTime start) {
  const std::string first = LogBeginLine(start) + "\r\nZiping files...\r\n";
  const std::string last = "\r\n\r\n" + LogErrorsLine(0) + "\r\n" + LogEndLine(start + 0.01) + "\r\n";
  std::ofstream(path, std::ios::binary) << first;
  if (truncate(path.c_str(), length - static_cast<off_t>(last.size())) != 0) std::perror(path.c_str());
  std::ofstream(path, std::ios::binary | std::ios::app) << last;
}

void MakeArchiveFolder(const std::string& folder, off_t logLength) {
  std::filesystem::create_directories(folder);
  const TDateTime start = platform::EncodeDateTime({2026, 1, 1, 8, 0, 0, 0});
  for (int n = 1; n <= kArchives; ++n) {
    char base[32];
    std::snprintf(base, sizeof base, "Data%02d", n);
    std::ofstream(folder + base + ".zip", std::ios::binary) << std::string(100, 'z');
    MakeLog(folder + base + ".log", logLength, start + n);
  }
}

}  // namespace

int main() {
  std::printf("load before: ");
  std::fflush(stdout);
  std::system("uptime");
  char pattern[] = "/tmp/nolt2-runs-bench-XXXXXX";
  if (!mkdtemp(pattern)) return 1;
  const std::string root = std::string(pattern) + "/";

  const std::string tree = root + "tree/";
  mkdir(tree.c_str(), 0755);
  MakeTree(tree);
  std::size_t found = 0;
  const double expand = BestSeconds([&] {
    std::vector<std::string> files;
    ExpandMask(tree + "*/*.*", files);
    found = files.size();
  });
  const std::string findCommand = "find " + tree + " -type f > /dev/null";
  const double find = BestSeconds([&] { std::system(findCommand.c_str()); });
  std::printf("ExpandMask %s*/*.*: %zu files in %.3f s; find -type f: %.3f s; ratio %.2f\n", tree.c_str(), found,
              expand, find, expand / find);
  std::filesystem::remove_all(tree);

  const std::string large = root + "large/";
  const std::string small = root + "small/";
  MakeArchiveFolder(large, kLargeLog);
  MakeArchiveFolder(small, kSmallLog);
  TCatalogue catalogue;
  const double largeScan = BestSeconds([&] { catalogue.RescanCatalogue(large); });
  const std::size_t listed = catalogue.Entries().size();
  const double smallScan = BestSeconds([&] { catalogue.RescanCatalogue(small); });
  std::printf("RescanCatalogue of %zu archives: logs of 50 MB %.3f s, logs of 1 KB %.3f s; ratio %.2f (target <= 1.2)\n",
              listed, largeScan, smallScan, largeScan / smallScan);
  std::filesystem::remove_all(root);

  std::printf("load after: ");
  std::fflush(stdout);
  std::system("uptime");
  return 0;
}
