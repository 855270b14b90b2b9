#include "ZipFuzzTarget.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engines/zip/ZipErrors.h"
#include "engines/zip/ZipReader.h"

namespace {

// One folder for all inputs of the process, removed when it ends.
class ScratchFolder {
 public:
  ScratchFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "nolt2-zipfuzz-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    folder_ = pattern;
  }
  ~ScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  std::string ArchivePath() const { return folder_ + "/Data01.zip"; }

 private:
  std::string folder_;
};

void Check(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "invariant broken: %s\n", what);
  std::abort();
}

std::vector<std::string> EntryNames(const TZipReader& reader) {
  std::vector<std::string> names;
  for (int i = 0; i < reader.EntryCount(); ++i) {
    names.push_back(reader.EntryFullName(i));
    (void)reader.EntryUncompressedSize(i);
    (void)reader.EntryCompressedSize(i);
    (void)reader.EntryMethodName(i);
  }
  return names;
}

}  // namespace

void ReadArchiveBytes(const std::uint8_t* data, std::size_t size) {
  static const ScratchFolder scratch;
  const std::string path = scratch.ArchivePath();
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  TZipReader reader;
  reader.SetZipName(path);
  std::vector<std::string> names;
  try {
    reader.LoadDirectory();
    names = EntryNames(reader);
    (void)reader.HasArchiveComment();
    reader.SetArchiveComment(reader.ArchiveComment() + "+");
    reader.CommitChanges();
  } catch (const EZipException&) {
    return;
  }
  TZipReader again;
  again.SetZipName(path);
  again.LoadDirectory();
  Check(EntryNames(again) == names, "a committed archive reads back with the same entries");
  Check(again.ArchiveComment() == reader.ArchiveComment(), "a committed comment reads back");
}
