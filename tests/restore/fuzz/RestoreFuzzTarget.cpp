/*
 * Checks archive restoring against arbitrary bytes. Each input is written as an archive into one
 * scratch folder per process, tested, then extracted into its dest folder, whose link l points to
 * a sibling outside folder. Before extracting, the largest announced size of each cleaned item
 * path is recorded. A walk of the whole scratch folder then checks that nothing new lies outside
 * dest, that no regular file lacks an item or exceeds its size, that no stray .nolt2- file stays,
 * and that outside/keep still reads keep. A broken rule prints and aborts, so the fuzzer keeps the
 * input.
 */
#include "RestoreFuzzTarget.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>

#include "restore/ItemPaths.h"
#include "restore/Restore.h"

namespace fs = std::filesystem;

namespace {

// Only the first six bytes are compared, not the closing NUL; a match makes Prepare name the file
// .7z, and any other input is written as .zip.
constexpr char kSevenZipSignature[] = "7z\xBC\xAF\x27\x1C";

// Aborting, rather than returning, is what makes the fuzzer treat the input as a crash; the path
// says which entry broke the rule.
void Check(bool condition, const char* what, const std::string& path = {}) {
  if (condition) return;
  std::fprintf(stderr, "invariant broken: %s %s\n", what, path.c_str());
  std::abort();
}

// What is below a folder, as a path relative to it and its facts, deepest
// last. Reached one folder at a time, so that a path longer than PATH_MAX
// (which an extraction may well make) is walked as any other.
using TVisit = std::function<void(const std::string& relative, const struct stat& facts)>;

// Reads the listing through a dup because fdopendir takes over the descriptor it gets and closedir
// closes it, which leaves the caller's folder open for fstatat and openat. Entries are looked at
// with AT_SYMLINK_NOFOLLOW and folders opened with O_NOFOLLOW, so dest/l shows up as a link and is
// never followed into outside. A folder is visited before anything below it.
void WalkBelow(int folder, const std::string& relative, const TVisit& visit) {
  const int listed = ::dup(folder);
  DIR* entries = listed >= 0 ? ::fdopendir(listed) : nullptr;
  if (entries == nullptr) {
    if (listed >= 0) ::close(listed);
    // Check aborts, so readdir is never reached with a null stream.
    Check(false, "every folder below the scratch folder can be read", relative);
  }
  while (const dirent* entry = ::readdir(entries)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    struct stat facts {};
    Check(::fstatat(folder, name.c_str(), &facts, AT_SYMLINK_NOFOLLOW) == 0, "every entry can be looked at", name);
    // The top level has no prefix and deeper names are joined with '/', e.g. x inside dest gives
    // dest/x, the form ExtractArchiveBytes compares.
    const std::string path = relative.empty() ? name : relative + "/" + name;
    visit(path, facts);
    if (!S_ISDIR(facts.st_mode)) continue;
    // Opened relative to its parent descriptor, so the path passed down never has to fit in
    // PATH_MAX.
    const int below = ::openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    Check(below >= 0, "every folder can be opened", path);
    WalkBelow(below, path, visit);
    ::close(below);
  }
  ::closedir(entries);
}

// Removes everything below the open folder, however deep.
void EmptyFolder(int folder) {
  // Same dup before fdopendir as in WalkBelow, so the caller's descriptor survives closedir.
  const int listed = ::dup(folder);
  DIR* entries = listed >= 0 ? ::fdopendir(listed) : nullptr;
  Check(entries != nullptr, "the scratch folder can be emptied");
  while (const dirent* entry = ::readdir(entries)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    // Without AT_REMOVEDIR this removes files and links (a link itself, not what it points to) and
    // fails on a folder, which is then emptied below and removed.
    if (::unlinkat(folder, name.c_str(), 0) == 0) continue;
    const int below = ::openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    Check(below >= 0, "every folder can be emptied", name);
    ::fchmod(below, 0700);
    EmptyFolder(below);
    ::close(below);
    // AT_REMOVEDIR succeeds only because the recursion just emptied the folder.
    Check(::unlinkat(folder, name.c_str(), AT_REMOVEDIR) == 0, "every folder can be removed", name);
  }
  ::closedir(entries);
}

// One folder for all inputs of the process, removed when it ends.
class ScratchFolder {
 public:
  // mkdtemp replaces XXXXXX in place and creates the folder; with no folder no input could be
  // checked, hence the abort. The stored path ends in '/' so names are appended directly.
  ScratchFolder() {
    std::string pattern = (fs::temp_directory_path() / "nolt2-restorefuzz-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    folder_ = pattern + "/";
  }
  // Runs at process exit, since the one instance is a function-local static; if the folder cannot
  // be opened it stays behind. rmdir works only after EmptyFolder has cleared it.
  ~ScratchFolder() {
    const int folder = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) return;
    EmptyFolder(folder);
    ::close(folder);
    ::rmdir(folder_.c_str());
  }
  const std::string& Folder() const { return folder_; }

 private:
  std::string folder_;
};

// The scratch folder afresh: the archive, an empty destination with a link
// that leads out, and a folder outside with one file.
std::string Prepare(const std::string& folder, const std::uint8_t* data, std::size_t size) {
  // Emptied first so that what the previous input extracted cannot be taken for this input's
  // output.
  const int scratch = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  Check(scratch >= 0, "the scratch folder can be opened", folder);
  EmptyFolder(scratch);
  ::close(scratch);
  // The size test keeps memcmp inside the input; e.g. a 4-byte input always becomes Data01.zip.
  const bool sevenZip = size >= 6 && std::memcmp(data, kSevenZipSignature, 6) == 0;
  const std::string archive = folder + (sevenZip ? "Data01.7z" : "Data01.zip");
  // The temporary stream closes at the end of this statement, so the archive is complete on disk
  // before TRestore opens it.
  std::ofstream(archive, std::ios::binary).write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  fs::create_directories(folder + "outside");
  std::ofstream(folder + "outside/keep") << "keep";
  fs::create_directories(folder + "dest");
  // The relative target resolves from dest, so dest/l leads to outside; anything written through
  // it would land next to keep.
  fs::create_symlink("../outside", folder + "dest/l");
  return archive;
}

}  // namespace

// The static is built on the first call only; every call then rebuilds the folder's content
// through Prepare.
void ExtractArchiveBytes(const std::uint8_t* data, std::size_t size) {
  static const ScratchFolder scratch;
  const std::string& folder = scratch.Folder();
  const std::string archive = Prepare(folder, data, size);
  // The largest size an item of each path announces.
  std::map<std::string, std::uint64_t> announced;
  // Any exception thrown while opening, testing, listing or extracting leaves the try, and the
  // checks below still run on whatever was written.
  try {
    TRestore restore(archive);
    restore.Test({}, {});
    for (const TArchiveItem& item : restore.Items()) {
      // Keys are the cleaned path of each item name, the same form as a path under dest/; when two
      // items give one path, the larger size is kept, e.g. 10 and 40 give 40.
      auto& largest = announced[SafeRelativePath(item.Name).Path];
      largest = std::max(largest, item.Size);
    }
    restore.Extract({}, folder + "dest", {});
  } catch (const std::exception&) {
    // A refused archive or destination.
  }
  const int opened = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  Check(opened >= 0, "the scratch folder can be opened", folder);
  WalkBelow(opened, {}, [&](const std::string& relative, const struct stat& facts) {
    // Only what Prepare made is passed over; dest/l is not, so it must still start with dest/ and,
    // not being a regular file, stops at the S_ISREG test.
    if (relative == "outside" || relative == "outside/keep" || relative == "dest" ||
        relative == fs::path(archive).filename().string()) {
      return;
    }
    Check(relative.starts_with("dest/"), "nothing is written outside the destination", relative);
    if (S_ISDIR(facts.st_mode)) return;
    // Dropping the 5 characters of dest/ turns dest/a/b.txt into the key a/b.txt.
    const auto item = announced.find(relative.substr(std::strlen("dest/")));
    // An entry may well be named like a temporary file.
    const std::string name = relative.substr(relative.rfind('/') + 1);
    // A file named like a temporary one passes only when an item announced that very path.
    Check(!name.starts_with(".nolt2-") || item != announced.end(), "no temporary file is left", relative);
    // Links and other entries that are not regular files need neither an item nor a size check.
    if (!S_ISREG(facts.st_mode)) return;
    Check(item != announced.end(), "every file restored is an item's", relative);
    // A file shorter than its announced size passes; only one larger than the largest size
    // announced for its path aborts.
    Check(static_cast<std::uint64_t>(facts.st_size) <= item->second, "no file is larger than its item says", relative);
  });
  ::close(opened);
  std::ifstream keep(folder + "outside/keep");
  std::string kept;
  // Reads the first word; a missing file leaves kept empty, so the check below aborts.
  keep >> kept;
  Check(kept == "keep", "the file outside is untouched");
}
