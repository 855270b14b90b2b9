#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "engines/zip/ZipReader.h"

class ZipAesKeyMemo;
class ZipAesKeySupply;
struct SourceFile;
namespace platform {
class InputFile;
}

class ZipArchiveOutput;
struct EntryPlan;
struct PackedEntry;
class ZipPackingPipeline;
class ZipProgress;

enum TMultiMode { mmNone, mmBlocks };

struct TMultiZipInfo {
  TMultiMode MultiMode = mmNone;
  std::uint64_t BlockSize = 1457600;  // every volume after the first
  std::uint64_t FirstBlockSize = 0;   // 0: BlockSize
  std::uint64_t SaveOnFirstDisk = 0;  // bytes kept free on the first volume
};

enum TSkipReason {
  srBadPassword,
  srNoOverwrite,
  srFileOpenError,
  srCreateError,
  srExcludeList,
  srArchiveBitNotSet,
  srNoFileToFreshen,
  srSkippedInStartZip,
};

enum TSplitType { spFirst, spMiddle, spLast };

// Packs FilesList, in order, into the archive ZipName: one file, or with
// mmBlocks a set of volumes of fixed size. Afterwards the reader holds the new
// archive's directory.
class TZipWriter : public TZipReader {
 public:
  std::vector<std::string> FilesList;       // full paths; consumed by every build
  // Full paths packed after FilesList, read where they stand, so the caller
  // keeps them unchanged until the build ends: a list as large as the archive
  // that the caller holds anyway is not held twice. Not consumed.
  std::span<const std::string> FilesAfterList;
  std::vector<std::string> ExcludeList;     // masks of files never packed
  // The name ExcludeList is matched against for a path, where that is not
  // the path itself (a copy known to the user by another name).
  std::unordered_map<std::string, std::string> ExclusionNames;
  std::vector<std::string> NoCompressList;  // masks of files stored as they are
  int PackLevel = 6;                        // 0 stores, 1..9 deflate
  // Not empty: every entry is encrypted with AES-256 under this password (UTF-8).
  std::string Password;
  // Not null with a password: remembers the keys of the entries written,
  // for the test of the archive right after (the caller's, kept while it
  // builds).
  ZipAesKeyMemo* KeyMemo = nullptr;
  // Threads that pack: 0 for every processor the process may use; with 1
  // everything happens on the caller's thread.
  int Threads = 0;
  bool StorePaths = false;                  // names keep their folders (without the leading "/")
  TMultiZipInfo MultiZipInfo;

  std::function<void(TSkipReason Reason, const std::string& FName, int FileIndex, bool& Retry)> OnSkippingFile;
  std::function<void(const std::string& FName)> OnNoSuchFile;
  std::function<void(const std::string& FName, TZipHeaderInfo& ZipHeader, bool& Skip)> OnStartZip;
  std::function<void(const std::string& FName, std::uint64_t UncompressedSize, std::uint64_t CompressedSize,
                     std::uint64_t CurrentZipSize)>
      OnEndZip;
  std::function<void(int FileCount)> OnZipComplete;
  std::function<void(std::string& FName, int PartNum, TSplitType SplitType)> OnFileNameForSplitPart;
  // A file was not packed as it stood when the build began (it grew, or could
  // not be read to its end); Text says what the archive holds of it.
  std::function<void(const std::string& FName, const std::string& Text)> OnMessage;
  // Asked as each piece of a file is read: true leaves the file out at once,
  // as a skip in OnStartZip would (what was written of it is taken back), so
  // a stop never waits for a large file to be packed.
  std::function<bool()> StopRequested;

  TZipWriter();
  ~TZipWriter() override;

  // Packs the files that are to come in FilesAfterList while they are still
  // being gathered (a fetch), so that the next build finds them packed: each
  // is given to PackAhead as soon as it is known, in the order of that list.
  // Takes PackLevel, NoCompressList, Password and Threads as they are now;
  // they stay as they are until the build ends. Memory stays bounded: what
  // does not fit is packed by the build as any file is. Nothing with one
  // thread.
  void StartPackingAhead();
  void PackAhead(const std::string& path);
  // What was packed ahead is dropped, and its threads stopped (a build takes
  // it, whatever its end).
  void DropPackedAhead();

  // Returns the number of files added; raises OnZipComplete with it.
  int BuildArchive();
  // Bytes of the archive the last build wrote, also when it failed.
  std::uint64_t BytesWritten() const { return bytesWritten_; }

 private:
  struct ListedFile {
    const std::string* path = nullptr;  // in the build's FilesList or in FilesAfterList
    std::uint64_t size = 0;
    int level = 0;  // 0 stores
  };
  struct Build;

  // The build itself, without the last event; the count of files added.
  int WriteArchive();
  // The files of FilesList (which the build has taken) and FilesAfterList
  // that can be packed, into the build's list.
  void CheckList(Build& build);
  int LevelOf(const std::string& path) const;
  std::unique_ptr<ZipArchiveOutput> OpenOutput(bool updating);
  int ThreadCount() const;
  // A pipeline for the files, when more than one thread packs.
  void StartPipeline(std::span<const ListedFile> files, Build& build);
  // Opens the file where it is read: the pipeline, what was packed ahead, or here.
  SourceFile TakeNext(const ListedFile& file, Build& build, platform::InputFile& source);
  std::string VolumeName(unsigned partNumber, bool lastPart);
  using ReadReport = std::function<void(std::size_t bytes)>;
  bool AddFile(const ListedFile& file, Build& build);
  // Writes the local header and the data that pack hands over; the header's
  // sizes and CRC are filled in afterwards.
  PackedEntry WriteEntry(TZipHeaderInfo& header, const EntryPlan& plan, Build& build,
                         const std::function<PackedEntry(const std::function<void(const char*, std::size_t)>&,
                                                         const ReadReport&)>& pack);
  // The entry of a file that changed while it was read, written again from a
  // second reading.
  PackedEntry WriteAgain(const ListedFile& file, TZipHeaderInfo& header, Build& build, const PackedEntry& first);
  void Skipping(TSkipReason reason, const std::string& path);
  void Message(const std::string& path, const std::string& text);

  std::uint64_t bytesWritten_ = 0;
  // The keys of what is packed ahead, declared first so they outlive it.
  std::unique_ptr<ZipAesKeySupply> keys_;
  std::unique_ptr<ZipPackingPipeline> ahead_;
};
