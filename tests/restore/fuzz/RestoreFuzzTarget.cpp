#include "RestoreFuzzTarget.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "restore/ItemPaths.h"
#include "restore/Restore.h"

namespace fs = std::filesystem;

namespace {

constexpr char kSevenZipSignature[] = "7z\xBC\xAF\x27\x1C";

// One folder for all inputs of the process, removed when it ends.
class ScratchFolder {
 public:
  ScratchFolder() {
    std::string pattern = (fs::temp_directory_path() / "nolt2-restorefuzz-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    folder_ = pattern + "/";
  }
  ~ScratchFolder() {
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }
  const std::string& Folder() const { return folder_; }

 private:
  std::string folder_;
};

void Check(bool condition, const char* what, const std::string& path = {}) {
  if (condition) return;
  std::fprintf(stderr, "invariant broken: %s %s\n", what, path.c_str());
  std::abort();
}

// The scratch folder afresh: the archive, an empty destination with a link
// that leads out, and a folder outside with one file.
std::string Prepare(const std::string& folder, const std::uint8_t* data, std::size_t size) {
  std::error_code ignored;
  for (const auto& entry : fs::directory_iterator(folder)) fs::remove_all(entry.path(), ignored);
  const bool sevenZip = size >= 6 && std::memcmp(data, kSevenZipSignature, 6) == 0;
  const std::string archive = folder + (sevenZip ? "Data01.7z" : "Data01.zip");
  std::ofstream(archive, std::ios::binary).write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  fs::create_directories(folder + "outside");
  std::ofstream(folder + "outside/keep") << "keep";
  fs::create_directories(folder + "dest");
  fs::create_symlink("../outside", folder + "dest/l");
  return archive;
}

}  // namespace

void ExtractArchiveBytes(const std::uint8_t* data, std::size_t size) {
  static const ScratchFolder scratch;
  const std::string& folder = scratch.Folder();
  const std::string archive = Prepare(folder, data, size);
  // The largest size an item of each path announces.
  std::map<std::string, std::uint64_t> announced;
  try {
    TRestore restore(archive);
    restore.Test({}, {});
    for (const TArchiveItem& item : restore.Items()) {
      auto& largest = announced[SafeRelativePath(item.Name).Path];
      largest = std::max(largest, item.Size);
    }
    restore.Extract({}, folder + "dest", {});
  } catch (const std::exception&) {
    // A refused archive or destination.
  }
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    const std::string path = entry.path().string();
    const std::string relative = path.substr(folder.size());
    if (relative == "outside" || relative == "outside/keep" || relative == "dest" ||
        relative == fs::path(archive).filename().string()) {
      continue;
    }
    Check(relative.starts_with("dest/"), "nothing is written outside the destination", path);
    if (entry.is_directory() && !entry.is_symlink()) continue;
    const auto item = announced.find(relative.substr(std::strlen("dest/")));
    // An entry may well be named like a temporary file.
    Check(!entry.path().filename().string().starts_with(".nolt2-") || item != announced.end(),
          "no temporary file is left", path);
    if (!entry.is_regular_file() || entry.is_symlink()) continue;
    Check(item != announced.end(), "every file restored is an item's", path);
    Check(entry.file_size() <= item->second, "no file is larger than its item says", path);
  }
  std::ifstream keep(folder + "outside/keep");
  std::string kept;
  keep >> kept;
  Check(kept == "keep", "the file outside is untouched");
}
