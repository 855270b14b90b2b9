#include "remote/FetchFolders.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>

#include "remote/LocalCopy.h"

namespace {

constexpr const char* kTmp = kStagingFolder;
constexpr const char* kTmp2 = kPreviousStagingFolder;

bool Exists(const std::string& path) {
  struct stat facts {};
  return lstat(path.c_str(), &facts) == 0;
}

bool IsRealFolder(const std::string& path) {
  struct stat facts {};
  return lstat(path.c_str(), &facts) == 0 && S_ISDIR(facts.st_mode);
}

std::error_code LastError() { return {errno, std::generic_category()}; }

std::error_code MakeMark(const std::string& path) {
  if (Exists(path)) return {};
  TLocalCopy mark = TLocalCopy::CreateNew(path);
  return mark.IsOpen() && mark.Close() ? std::error_code() : LastError();
}

}  // namespace

TFetchFolders::TFetchFolders(std::string archiveFolder) : archiveFolder_(std::move(archiveFolder)) {}

std::string TFetchFolders::MarkOf(const char* name) const { return archiveFolder_ + StagingMarkName(name); }

bool TFetchFolders::IsFreeOrOwn(const char* name) const {
  if (!Exists(Path(name))) return true;
  return IsRealFolder(Path(name)) && Exists(MarkOf(name));
}

std::error_code TFetchFolders::Remove(const char* name) {
  // remove_all deletes links, never what they point to. The mark goes last,
  // so a folder left half deleted is still known as the program's own.
  std::error_code error;
  std::filesystem::remove_all(Path(name), error);
  if (!error) unlink(MarkOf(name).c_str());
  return error;
}

std::error_code TFetchFolders::MoveTmpToTmp2() {
  // Marked before, unmarked after: a kill in between leaves both marked.
  if (const auto error = MakeMark(MarkOf(kTmp2))) return error;
  if (std::rename(Path(kTmp).c_str(), Path(kTmp2).c_str()) != 0) return LastError();
  unlink(MarkOf(kTmp).c_str());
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
    if (const auto error = keepPrevious ? MoveTmpToTmp2() : Remove(kTmp)) {
      return "cannot clear " + Path(kTmp) + ": " + error.message();
    }
  }
  if (const auto error = MakeMark(MarkOf(kTmp))) return "cannot mark " + Path(kTmp) + ": " + error.message();
  if (!MakeNewPrivateFolder(Path(kTmp))) {
    return "cannot create " + Path(kTmp) + ": " + LastError().message();
  }
  return std::nullopt;
}
