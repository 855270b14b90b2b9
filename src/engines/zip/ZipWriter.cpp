#include "engines/zip/ZipWriter.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <limits>
#include <memory>
#include <unordered_set>
#include <utility>

#include "engines/zip/ZipArchiveOutput.h"
#include "engines/zip/ZipCentralDirectory.h"
#include "engines/zip/ZipEntryCopier.h"
#include "engines/zip/ZipEntryPacker.h"
#include "engines/zip/ZipErrors.h"
#include "engines/zip/ZipMasks.h"
#include "engines/zip/ZipProgress.h"
#include "engines/zip/ZipVolumeNames.h"
#include "platform/DateTime.h"
#include "platform/FileFacts.h"
#include "platform/InputFile.h"

using namespace zipformat;

namespace {

// A file this large at the start gets room for Zip64 sizes in its local
// header; a smaller one is read no further than this, so that its sizes
// always fit the header's 32-bit fields even if it grows meanwhile (deflate
// adds well under 0.1% to incompressible data).
constexpr std::uint64_t kZip64Threshold = 0xF0000000;

bool IsBlank(const std::string& text) {
  return std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isspace(c) != 0; });
}

// The folder part of a path as stored: "/" separated, without the root.
std::string StoredDirectory(const std::string& path) {
  std::string folder = platform::FolderPart(path);
  folder.erase(0, folder.find_first_not_of('/'));
  return folder;
}

std::uint16_t LevelFlags(int level) {
  if (level <= 2) return kFlagFastLevel;
  if (level >= 8) return kFlagMaximumLevel;
  return 0;
}

}  // namespace

struct TZipWriter::Build {
  explicit Build(const std::function<void(int)>& report) : progress(report) {}

  ZipProgress progress;
  std::unique_ptr<ZipArchiveOutput> output;
  TSortedZip written;
  std::unordered_set<std::string> storedNames;
  int added = 0;
};

int TZipWriter::BuildArchive() {
  if (IsBlank(ZipName())) {
    if (OnZipComplete) OnZipComplete(0);
    return 0;
  }
  if (PackLevel < 0 || PackLevel > 9) throw EZipException("PackLevel must be from 0 to 9");
  const std::vector<std::string> files = std::exchange(FilesList, {});
  Build build(OnTotalPercentDone);
  const std::vector<ListedFile> listed = CheckList(files, build.progress);

  const bool updating = MultiZipInfo.MultiMode == mmNone && platform::FileExists(ZipName());
  if (updating) {
    LoadDirectory();
    if (IsVolumeSet()) throw EZipException(ZipName() + " is the last volume of a set, which is never rewritten");
    RequireWholeDirectory();
  }
  const TEndCentral& loadedEnd = Directory().End;
  const std::string comment = updating || loadedEnd.Modified ? loadedEnd.Comment : std::string();

  build.output = OpenOutput(updating);
  if (updating) {
    for (const auto& entry : Directory().Entries) build.progress.AddToTotal(entry.CompressedSize);
    build.written = CopyZipEntries(ZipName(), Directory().Entries, *build.output,
                                   [&build](std::uint64_t bytes) { build.progress.Advance(bytes); });
    for (const auto& entry : build.written) build.storedNames.insert(entry.StoredName);
  }
  for (const auto& file : listed) {
    if (AddFile(file, build)) ++build.added;
  }
  TZipDirectory written;
  written.End = WriteCentralDirectory(*build.output, build.written, comment);
  written.Entries = std::move(build.written);
  written.VolumeSet = build.output->IsVolumeSet();
  if (updating) RequireUnchangedSinceLoad();
  AdoptWrittenArchive(build.output->Finish(), std::move(written));
  build.progress.Finish();
  if (OnZipComplete) OnZipComplete(build.added);
  return build.added;
}

std::vector<TZipWriter::ListedFile> TZipWriter::CheckList(const std::vector<std::string>& files,
                                                           ZipProgress& progress) {
  // Every item is a path: file names here may contain "*", "?", "<", ">" and
  // "|", so nothing is taken for a mask.
  std::vector<ListedFile> listed;
  for (const auto& path : files) {
    if (MatchesZipMaskList(path, ExcludeList)) {
      Skipping(srExcludeList, path);
      continue;
    }
    const auto facts = platform::GetFileFacts(path);
    if (!facts || !facts->isRegularFile) {
      if (OnNoSuchFile) OnNoSuchFile(path);
      continue;
    }
    listed.push_back({path, facts->size});
    progress.AddToTotal(facts->size);
  }
  return listed;
}

std::unique_ptr<ZipArchiveOutput> TZipWriter::OpenOutput(bool updating) {
  auto afterWrite = [this] { CallProcessMessages(); };
  if (MultiZipInfo.MultiMode == mmNone) {
    const auto placement = updating ? ZipArchiveOutput::Placement::Replace : ZipArchiveOutput::Placement::New;
    return std::make_unique<ZipArchiveOutput>(ZipName(), placement, afterWrite);
  }
  const std::uint64_t first = MultiZipInfo.FirstBlockSize != 0 ? MultiZipInfo.FirstBlockSize : MultiZipInfo.BlockSize;
  const ZipArchiveOutput::VolumeLimits limits{
      first > MultiZipInfo.SaveOnFirstDisk ? first - MultiZipInfo.SaveOnFirstDisk : 0, MultiZipInfo.BlockSize};
  return std::make_unique<ZipArchiveOutput>(
      limits, [this](unsigned partNumber, bool lastPart) { return VolumeName(partNumber, lastPart); }, afterWrite);
}

std::string TZipWriter::VolumeName(unsigned partNumber, bool lastPart) {
  std::string name = lastPart ? ZipName() : VolumePartName(ZipName(), partNumber);
  if (OnFileNameForSplitPart) {
    const TSplitType type = lastPart ? spLast : (partNumber == 1 ? spFirst : spMiddle);
    OnFileNameForSplitPart(name, static_cast<int>(partNumber), type);
  }
  return name;
}

bool TZipWriter::AddFile(const ListedFile& file, Build& build) {
  const std::string& path = file.path;
  auto facts = platform::GetFileFacts(path);
  if (!facts || !facts->isRegularFile) {
    build.progress.RemoveFromTotal(file.size);
    if (OnNoSuchFile) OnNoSuchFile(path);
    return false;
  }
  platform::InputFile source(path);
  while (!source.IsOpen()) {
    bool retry = false;
    if (OnSkippingFile) OnSkippingFile(srFileOpenError, path, -1, retry);
    if (!retry) {
      build.progress.RemoveFromTotal(file.size);
      return false;
    }
    source = platform::InputFile(path);
  }
  // The facts of the file as it is now open.
  if (auto now = platform::GetFileFacts(path); now && now->isRegularFile) facts = now;

  TZipHeaderInfo header;
  header.LastModified = platform::ToDosDateTime(facts->lastWrite);
  header.UncompressedSize = facts->size;
  header.ExternalAttributes = facts->mode << 16 | (facts->dosAttributes & 0xFF);
  SetStoredName(header, StorePaths ? StoredDirectory(path) : std::string(), platform::FileNamePart(path));
  if (build.storedNames.count(header.StoredName) != 0) {
    build.progress.RemoveFromTotal(file.size);
    Skipping(srNoOverwrite, path);
    return false;
  }
  bool skip = false;
  if (OnStartZip) OnStartZip(path, header, skip);
  if (skip) {
    build.progress.RemoveFromTotal(file.size);
    Skipping(srSkippedInStartZip, path);
    return false;
  }

  const bool stored = PackLevel == 0 || MatchesZipMaskList(platform::FileNamePart(path), NoCompressList);
  const bool zip64Sizes = facts->size >= kZip64Threshold;
  header.CompressionMethod = stored ? kMethodStored : kMethodDeflated;
  header.Flags = static_cast<std::uint16_t>((header.Flags & kFlagUtf8Name) | LevelFlags(PackLevel));
  header.VersionNeeded = zip64Sizes ? kVersionNeededZip64 : kVersionNeededDefault;
  const std::string placeholder = EncodeLocalHeader(header, zip64Sizes);
  // A local header is never the last thing in a volume.
  const ZipPosition at = build.output->ReserveUnsplit(placeholder.size() + 1);
  header.DiskNumberStart = at.disk;
  header.LocalHeaderOffset = at.offset;
  build.output->Write(placeholder.data(), placeholder.size());

  const PackedEntry packed = PackEntryData(
      source, stored ? 0 : PackLevel, zip64Sizes ? std::numeric_limits<std::uint64_t>::max() : kZip64Threshold,
      [&build](const char* data, std::size_t size) { build.output->Write(data, size); },
      [&build](std::size_t size) { build.progress.Advance(size); });
  source.Close();
  header.Crc32 = packed.crc32;
  header.UncompressedSize = packed.bytesRead;
  header.CompressedSize = packed.bytesWritten;
  build.output->WriteAt(at, EncodeLocalHeader(header, zip64Sizes));

  const std::string held = std::to_string(packed.bytesRead);
  if (packed.readError != 0) {
    Message(path, "The file could not be read to its end (" + std::string(std::strerror(packed.readError)) +
                      "): the archive holds only its first " + held + " bytes.");
  } else if (packed.reachedLimit) {
    Message(path, "The file grew past " + std::to_string(kZip64Threshold) +
                      " bytes while it was packed: the archive holds only its first " + held + " bytes.");
  } else if (packed.bytesRead > facts->size) {
    Message(path, "The file grew while it was packed: the archive holds all " + held + " bytes read, " +
                      std::to_string(packed.bytesRead - facts->size) + " more than its size at the start.");
  }
  build.storedNames.insert(header.StoredName);
  build.written.Add(header);
  if (OnEndZip) OnEndZip(path, header.UncompressedSize, header.CompressedSize, build.output->CurrentFileSize());
  return true;
}

void TZipWriter::Skipping(TSkipReason reason, const std::string& path) {
  bool retry = false;  // read back only for an open failure
  if (OnSkippingFile) OnSkippingFile(reason, path, -1, retry);
}

void TZipWriter::Message(const std::string& path, const std::string& text) {
  if (OnMessage) OnMessage(path, text);
}
