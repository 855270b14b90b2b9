/*
 * Fuzz targets that place each input as the only file in a process-wide scratch folder and open it
 * with TZipReader. ReadArchiveBytes only reads, trying three modes for incomplete archives.
 * CommitCommentIntoArchiveBytes first records what a plain read and a recovering read list, then
 * appends to the comment and commits. After the commit it checks invariants and aborts the process
 * if one breaks: a refused commit must leave the bytes and the folder as they were, and a
 * committed archive must read whole with the same entries and the new comment.
 */
#include "ZipFuzzTarget.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <tuple>
#include <vector>

#include "engines/zip/ZipErrors.h"
#include "engines/zip/ZipReader.h"

namespace {

// One folder for all inputs of the process, removed when it ends.
class ScratchFolder {
 public:
  ScratchFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "nolt2-zipfuzz-XXXXXX").string();
    // mkdtemp replaces the trailing XXXXXX in place; without a folder the fuzzer cannot run, so it
    // aborts.
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    folder_ = pattern;
  }
  ~ScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  const std::string& Folder() const { return folder_; }
  std::string ArchivePath() const { return folder_ + "/Data01.zip"; }

 private:
  std::string folder_;
};

void Check(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "invariant broken: %s\n", what);
  std::abort();
}

// The input as the only file of the scratch folder.
std::string PlaceArchive(const std::uint8_t* data, std::size_t size) {
  // Created on first use and removed when the process exits.
  static const ScratchFolder scratch;
  std::error_code ignored;
  // Clears what earlier inputs left, so the later file count reflects this input alone.
  for (const auto& entry : std::filesystem::directory_iterator(scratch.Folder())) {
    std::filesystem::remove(entry.path(), ignored);
  }
  const std::string path = scratch.ArchivePath();
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  return path;
}

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

using EntryFacts = std::tuple<std::string, std::uint32_t, std::uint64_t, std::uint64_t>;

std::vector<EntryFacts> Entries(const TZipReader& reader) {
  std::vector<EntryFacts> entries;
  for (int i = 0; i < reader.EntryCount(); ++i) {
    (void)reader.EntryMethodName(i);
    entries.emplace_back(reader.EntryFullName(i), reader.Entry(i).Crc32, reader.EntryCompressedSize(i),
                         reader.EntryUncompressedSize(i));
  }
  return entries;
}

// The entries the reader lists in the mode; none when it refuses the file.
std::vector<EntryFacts> ListedEntries(const std::string& path, TIncompleteZipMode mode) {
  TZipReader reader;
  reader.IncompleteZipMode = mode;
  reader.SetZipName(path);
  // Only EZipException counts as a refusal. Any other exception escapes to the fuzzer as a
  // failure.
  try {
    reader.LoadDirectory();
    (void)reader.HasArchiveComment();
    (void)reader.ArchiveComment();
    return Entries(reader);
  } catch (const EZipException&) {
    return {};
  }
}

}  // namespace

void ReadArchiveBytes(const std::uint8_t* data, std::size_t size) {
  const std::string path = PlaceArchive(data, size);
  // Each input is read under every listed mode, and the results are discarded.
  for (const auto mode : {izAssumeMulti, izAssumeBad, izAssumeNotAZip}) (void)ListedEntries(path, mode);
}

void CommitCommentIntoArchiveBytes(const std::uint8_t* data, std::size_t size) {
  const std::string path = PlaceArchive(data, size);
  const std::string original(reinterpret_cast<const char*>(data), size);
  const std::vector<EntryFacts> listed = ListedEntries(path, izAssumeMulti);
  const std::vector<EntryFacts> recovered = ListedEntries(path, izAssumeBad);

  TZipReader reader;
  reader.SetZipName(path);
  try {
    reader.LoadDirectory();
    // Appending "+" makes sure the comment differs, so the commit must rewrite it.
    reader.SetArchiveComment(reader.ArchiveComment() + "+");
    reader.CommitChanges();
  } catch (const EZipException&) {
    Check(ReadBytes(path) == original, "a refused commit leaves the archive as it was");
    Check(std::distance(std::filesystem::directory_iterator(std::filesystem::path(path).parent_path()), {}) == 1,
          "a refused commit leaves no temporary file");
    return;
  }
  TZipReader again;
  again.SetZipName(path);
  again.LoadDirectory();
  Check(again.DirectoryDamage() == TZipDamage::None, "a committed archive reads whole");
  const std::vector<EntryFacts> now = Entries(again);
  // The committed archive must list exactly what the izAssumeMulti read listed before the commit.
  Check(now == listed, "a committed archive lists the same entries with the same data");
  for (const auto& entry : recovered) {
    // Entries found by the recovering izAssumeBad read must all survive the commit.
    Check(std::find(now.begin(), now.end(), entry) != now.end(), "no entry a recovering read finds is lost");
  }
  Check(again.ArchiveComment() == reader.ArchiveComment(), "a committed comment reads back");
}
