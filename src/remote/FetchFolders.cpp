#include "remote/FetchFolders.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "platform/RenameWithoutReplacing.h"
#include "remote/LocalCopy.h"

namespace {

constexpr const char* kTmp = kStagingFolder;
constexpr const char* kTmp2 = kPreviousStagingFolder;
// "tmp" is made under this name and marked before it takes its own, so that
// a "tmp" without a mark is never the program's, whenever the program was
// killed.
constexpr const char* kNewTmp = ".nolt2-new-tmp";

bool Exists(const std::string& path) {
  struct stat facts {};
  return lstat(path.c_str(), &facts) == 0;
}

bool IsOwnFolder(const std::string& path) {
  struct stat facts {};
  if (lstat(path.c_str(), &facts) != 0 || !S_ISDIR(facts.st_mode)) return false;
  return lstat(StagingMarkPath(path).c_str(), &facts) == 0 && S_ISREG(facts.st_mode);
}

std::error_code LastError() { return {errno, std::generic_category()}; }

std::error_code RemoveOwnFolder(const std::string& path) {
  // remove_all deletes links, never what they point to. The mark goes last,
  // so a folder left half deleted is still known as the program's own.
  std::error_code error;
  std::vector<std::filesystem::path> contents;
  for (const auto& entry : std::filesystem::directory_iterator(path, error)) {
    if (entry.path().filename() != kStagingMark) contents.push_back(entry.path());
  }
  for (const auto& entry : contents) {
    if (!error) std::filesystem::remove_all(entry, error);
  }
  if (error) return error;
  if (unlink(StagingMarkPath(path).c_str()) != 0 || rmdir(path.c_str()) != 0) return LastError();
  return {};
}

}  // namespace

TFetchFolders::TFetchFolders(std::string archiveFolder) : archiveFolder_(std::move(archiveFolder)) {}

bool TFetchFolders::IsFreeOrOwn(const char* name) const { return !Exists(Path(name)) || IsOwnFolder(Path(name)); }

std::error_code TFetchFolders::Remove(const char* name) { return RemoveOwnFolder(Path(name)); }

std::error_code TFetchFolders::MakeTmp() {
  const std::string made = Path(kNewTmp);
  // What a kill left is the program's own, or a folder the kill left unmarked,
  // which can only be empty: rmdir takes no other.
  if (IsOwnFolder(made)) {
    RemoveOwnFolder(made);
  } else {
    rmdir(made.c_str());
  }
  if (!MakeNewPrivateFolder(made)) return LastError();
  TLocalCopy mark = TLocalCopy::CreateNew(StagingMarkPath(made));
  if (!mark.IsOpen() || !mark.Close() || !platform::RenameWithoutReplacing(made, Path(kTmp))) {
    const std::error_code error = LastError();
    RemoveOwnFolder(made);
    return error;
  }
  return {};
}

std::optional<std::string> TFetchFolders::Prepare(bool keepPrevious) {
  for (const char* name : {kTmp, kTmp2}) {
    if (!IsFreeOrOwn(name)) return Path(name) + " is not a folder of this program; it is left alone";
  }
  if (Exists(Path(kTmp2))) {
    if (const auto error = Remove(kTmp2)) return "cannot delete " + Path(kTmp2) + ": " + error.message();
  }
  if (Exists(Path(kTmp))) {
    // The mark moves with the folder.
    const auto error = keepPrevious ? (std::rename(Path(kTmp).c_str(), Path(kTmp2).c_str()) == 0
                                           ? std::error_code()
                                           : LastError())
                                    : Remove(kTmp);
    if (error) return "cannot clear " + Path(kTmp) + ": " + error.message();
  }
  if (const auto error = MakeTmp()) return "cannot create " + Path(kTmp) + ": " + error.message();
  return std::nullopt;
}
