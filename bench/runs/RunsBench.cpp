// Times the two scans of the archive runs against what they must match, side
// by side: the sub-folder mask over a large tree against find(1), and a
// catalogue rescan of logs of 50 MB (and 5 GB) against the same folder with
// logs of 1 KB.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "BenchCompare.h"
#include "platform/DateTime.h"
#include "runs/Catalogue.h"
#include "runs/RunLogFormat.h"
#include "runs/SourceSelection.h"

namespace {

// The ExpandMask side multiplies these three counts to get the number of files it must return, so
// changing one changes that check too.
constexpr int kTopFolders = 20;
constexpr int kSubFolders = 10;
constexpr int kFilesPerFolder = 1000;  // 200 000 files in all
constexpr int kArchives = 2000;
// 50 MiB is 52 428 800 bytes and 5 GiB is 5 368 709 120 bytes, so these lengths need off_t, not
// int.
constexpr off_t kLargeLog = 50LL << 20;
constexpr off_t kSmallLog = 1 << 10;
constexpr off_t kHugeLog = 5LL << 30;
// Both comparisons use this count; with an odd count, the median is the time of one actual round.
constexpr int kRounds = 7;

void CreateEmpty(const std::string& path) {
  // O_TRUNC empties a file that already exists; a file that cannot be opened is skipped silently,
  // and the file count check later catches it.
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
  // The log must end exactly at length, so it is truncated to length minus this tail and the tail
  // is then appended. With a tail of t bytes, a 1 KB log is cut to 1024 - t and grows back to
  // 1024.
  const std::string last = "\r\n\r\n" + LogErrorsLine(0) + "\r\n" + LogEndLine(start + 0.01) + "\r\n";
  // The temporary stream closes at the end of this statement, so the head is on disk before
  // truncate extends the file with zero bytes. Append mode below then writes the tail after that
  // part instead of at offset 0.
  std::ofstream(path, std::ios::binary) << first;
  if (truncate(path.c_str(), length - static_cast<off_t>(last.size())) != 0) std::perror(path.c_str());
  std::ofstream(path, std::ios::binary | std::ios::app) << last;
}

void MakeArchiveFolder(const std::string& folder, off_t logLength) {
  std::filesystem::create_directories(folder);
  const TDateTime start = platform::EncodeDateTime({2026, 1, 1, 8, 0, 0, 0});
  for (int n = 1; n <= kArchives; ++n) {
    char base[32];
    // %02d pads only below 10: n = 7 gives Data07 and n = 1500 gives Data1500. Each base gets a
    // 100-byte .zip and a .log.
    std::snprintf(base, sizeof base, "Data%02d", n);
    std::ofstream(folder + base + ".zip", std::ios::binary) << std::string(100, 'z');
    MakeLog(folder + base + ".log", logLength, start + n);
  }
}

}  // namespace

int main() {
  char pattern[] = "/tmp/nolt2-runs-bench-XXXXXX";
  if (!mkdtemp(pattern)) return 1;
  const std::string root = std::string(pattern) + "/";

  const std::string tree = root + "tree/";
  mkdir(tree.c_str(), 0755);
  MakeTree(tree);
  std::vector<bench::Side> expand{
      {"find -type f", [&] { return bench::RunCommand({"find", tree, "-type", "f"}, root, bench::InheritedEnvironment()); }},
      {"ExpandMask */*.*", [&] {
         std::vector<std::string> files;
         const bench::Cost cost = bench::TimeOf([&] { ExpandMask(tree + "*/*.*", files); });
         // A wrong file count ends the benchmark before the table is printed. Only ExpandMask
         // itself falls inside the timed part.
         if (files.size() != static_cast<std::size_t>(kTopFolders * kSubFolders * kFilesPerFolder)) std::exit(1);
         return cost;
       },
       1.2},
  };
  bench::Compare("Collection of 200 000 files in " + tree, expand, kRounds);
  std::filesystem::remove_all(tree);

  const std::string huge = root + "huge/";
  const std::string large = root + "large/";
  const std::string small = root + "small/";
  MakeArchiveFolder(huge, kHugeLog);
  MakeArchiveFolder(large, kLargeLog);
  MakeArchiveFolder(small, kSmallLog);
  // One catalogue serves all three sides in every round.
  TCatalogue catalogue;
  const auto rescan = [&catalogue](const std::string& folder) {
    return bench::TimeOf([&] { catalogue.RescanCatalogue(folder); });
  };
  // The 1 KB folder comes first, so it is the base. The 50 MB side must stay within 1.2 times its
  // time, and the 5 GB side is only reported.
  std::vector<bench::Side> scan{
      {"RescanCatalogue, logs of 1 KB", [&] { return rescan(small); }},
      {"RescanCatalogue, logs of 50 MB", [&] { return rescan(large); }, 1.2},
      {"RescanCatalogue, logs of 5 GB", [&] { return rescan(huge); }},
  };
  bench::Compare("Catalogue rescan of " + std::to_string(kArchives) + " archives", scan, kRounds);
  // Removes the archive folders together with the temporary folder itself.
  std::filesystem::remove_all(root);
  return 0;
}
