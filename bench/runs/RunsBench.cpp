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
constexpr off_t kHugeLog = 5LL << 30;
constexpr int kRepeats = 9;

using Work = std::function<void()>;

double Seconds(const Work& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The shortest of several runs of each, taken in turn, so that a burst of
// load on the shared machine does not fall on one side only.
std::vector<double> BestSeconds(const std::vector<Work>& works) {
  std::vector<double> best(works.size(), 1e9);
  for (int i = 0; i < kRepeats; ++i) {
    for (std::size_t w = 0; w < works.size(); ++w) best[w] = std::min(best[w], Seconds(works[w]));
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
  const std::string findCommand = "find " + tree + " -type f > /dev/null";
  const auto expand = BestSeconds({[&] {
                                     std::vector<std::string> files;
                                     ExpandMask(tree + "*/*.*", files);
                                     found = files.size();
                                   },
                                   [&] { std::system(findCommand.c_str()); }});
  std::printf("ExpandMask %s*/*.*: %zu files in %.3f s; find -type f: %.3f s; ratio %.2f\n", tree.c_str(), found,
              expand[0], expand[1], expand[0] / expand[1]);
  std::filesystem::remove_all(tree);

  const std::string huge = root + "huge/";
  const std::string large = root + "large/";
  const std::string small = root + "small/";
  MakeArchiveFolder(huge, kHugeLog);
  MakeArchiveFolder(large, kLargeLog);
  MakeArchiveFolder(small, kSmallLog);
  TCatalogue catalogue;
  const auto scan = BestSeconds({[&] { catalogue.RescanCatalogue(large); },
                                 [&] { catalogue.RescanCatalogue(small); },
                                 [&] { catalogue.RescanCatalogue(huge); }});
  std::printf("RescanCatalogue of %zu archives: logs of 50 MB %.4f s, logs of 1 KB %.4f s; ratio %.2f (target <= 1.2)\n",
              catalogue.Entries().size(), scan[0], scan[1], scan[0] / scan[1]);
  std::printf("RescanCatalogue with logs of 5 GB: %.4f s; ratio to 50 MB %.2f\n", scan[2], scan[2] / scan[0]);
  std::filesystem::remove_all(root);

  std::printf("load after: ");
  std::fflush(stdout);
  std::system("uptime");
  return 0;
}
