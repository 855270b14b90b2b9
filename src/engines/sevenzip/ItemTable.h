#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

// One thing to store in the archive.
struct TItemToStore {
  std::string path;  // full path on disk, without a trailing "/"
  std::uint64_t size = 0;
  std::uint64_t lastWriteTicks = 0;  // 100 ns since 1601-01-01 UTC
  // DOS attribute bits, with the Unix mode in the high half as the library
  // expects it (flag 0x8000), so permissions survive extraction.
  std::uint32_t attributes = 0;

  bool IsDirectory() const;
};

struct TItemTable {
  std::vector<TItemToStore> rows;
  std::uint64_t totalSize = 0;
  // Names of nothing that can be stored: missing, or neither a file nor a
  // folder (a FIFO, a dangling link), in the order of the list.
  std::vector<std::string> notFound;
};

struct TGatherOptions {
  bool recurseDirs = false;
  bool storeOnlyFilename = false;  // also leaves subfolders out of a wildcard scan
};

// The items that a list of path names selects. A name holding "*" that names
// nothing on disk (Linux names may hold a "*") selects its folder and, from
// the folder, the subfolders and the files whose extension is exactly the
// text after the "*" (".*" means every file, nothing after it the files
// without an extension). Other names select what is at the path; names of
// nothing are left out and listed in notFound. A set cancel flag ends a folder
// scan early.
TItemTable GatherItems(const std::vector<std::string>& files, const TGatherOptions& options,
                       const std::atomic<bool>& cancelRequested);
