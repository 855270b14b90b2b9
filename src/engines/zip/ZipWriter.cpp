#include "engines/zip/ZipWriter.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>
#include <string_view>
#include <unordered_set>
#include <utility>

#include "engines/zip/ZipAesKeySupply.h"
#include "engines/zip/ZipArchiveOutput.h"
#include "engines/zip/ZipBlockDeflater.h"
#include "engines/zip/ZipCentralDirectory.h"
#include "engines/zip/ZipEntryCopier.h"
#include "engines/zip/ZipEntryPacker.h"
#include "engines/zip/ZipErrors.h"
#include "engines/zip/ZipMasks.h"
#include "engines/zip/ZipPackingPipeline.h"
#include "engines/zip/ZipProgress.h"
#include "engines/zip/ZipVolumeNames.h"
#include "platform/DateTime.h"
#include "platform/FileFacts.h"
#include "platform/InputFile.h"
#include "platform/ProcessorCount.h"

using namespace zipformat;

namespace {

bool IsBlank(const std::string& text) {
  return std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isspace(c) != 0; });
}

// The folder part of a path as stored: "/" separated, without the root.
std::string_view StoredDirectory(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  std::string_view folder = slash == std::string_view::npos ? std::string_view() : path.substr(0, slash + 1);
  folder.remove_prefix(std::min(folder.find_first_not_of('/'), folder.size()));
  return folder;
}

std::string_view FileNameOf(std::string_view path) { return path.substr(path.rfind('/') + 1); }

void SetFileFacts(TZipHeaderInfo& header, const platform::FileFacts& facts) {
  header.LastModified = platform::ToDosDateTime(facts.lastWrite);
  // DOS times keep only even seconds, and none before 1980.
  header.OtherExtraFields = ExtendedTimestampRecord(facts.lastWriteUnix);
  header.UncompressedSize = facts.size;
  header.ExternalAttributes = facts.mode << 16 | (facts.dosAttributes & 0xFF);
}

// Thrown from a file's reading when StopRequested says so; caught where the
// file is added.
struct FileStopped {};

// What is packed ahead waits in memory until the build takes it: at most
// 48 MiB of blocks, 2 048 files, and 2 048 paths not yet opened. A fetched
// folder of two thousand small files fits whole; what is packed ahead of a
// far longer fetch comes on top of the fetch's own lists.
constexpr ZipPackingPipeline::FeedLimits kAheadLimits{48u << 20, 2048, 2048};

std::uint16_t LevelFlags(int level) {
  if (level <= 2) return kFlagFastLevel;
  if (level >= 8) return kFlagMaximumLevel;
  return 0;
}

}  // namespace

struct TZipWriter::Build {
  Build(const std::function<void(int)>& report, std::uint64_t& writtenBytes)
      : progress(report), bytesWritten(writtenBytes) {}
  // However the build ends, what it wrote is counted.
  ~Build() { bytesWritten = output ? output->BytesWritten() : 0; }
  Build(const Build&) = delete;
  Build& operator=(const Build&) = delete;

  ZipProgress progress;
  std::uint64_t& bytesWritten;
  ZipBlockDeflater deflater;  // of the files packed on this thread
  std::unique_ptr<ZipArchiveOutput> output;
  std::vector<std::string> files;  // FilesList, taken
  std::vector<ListedFile> listed;
  std::unique_ptr<ZipAesKeySupply> keys;  // with a password
  std::size_t afterStart = 0;  // where the files of FilesAfterList begin in listed
  // Declared after the output, the list and the keys: their threads, which
  // read the list's paths and take keys, stop before any is dropped.
  std::unique_ptr<ZipPackingPipeline> ahead;  // packed ahead, until the build gets to FilesAfterList
  std::unique_ptr<ZipPackingPipeline> pipeline;
  bool takingAhead = false;  // the pipeline is what was packed ahead
  // Room for every listed file is reserved before the first is added, so
  // the names stay where storedNames sees them.
  TSortedZip written;
  std::unordered_set<std::string_view> storedNames;
  int added = 0;
};

TZipWriter::TZipWriter() = default;

TZipWriter::~TZipWriter() = default;

void TZipWriter::StartPackingAhead() {
  DropPackedAhead();
  const int threads = ThreadCount();
  if (threads <= 1) return;
  if (!Password.empty()) keys_ = std::make_unique<ZipAesKeySupply>(Password, KeyMemo);
  ahead_ = std::make_unique<ZipPackingPipeline>(kAheadLimits, threads, keys_.get(), [this] { CallProcessMessages(); });
}

void TZipWriter::PackAhead(const std::string& path) {
  if (ahead_) ahead_->Feed(path, LevelOf(path));
}

void TZipWriter::DropPackedAhead() {
  ahead_.reset();
  keys_.reset();
}

int TZipWriter::BuildArchive() {
  if (IsBlank(ZipName())) {
    if (OnZipComplete) OnZipComplete(0);
    return 0;
  }
  if (PackLevel < 0 || PackLevel > 9) throw EZipException("PackLevel must be from 0 to 9");
  // What the build held per file is given back before the handler runs,
  // which may test the archive.
  const int added = WriteArchive();
  if (OnZipComplete) OnZipComplete(added);
  return added;
}

int TZipWriter::WriteArchive() {
  Build build(OnTotalPercentDone, bytesWritten_);
  build.keys = std::move(keys_);
  build.ahead = std::move(ahead_);
  if (build.ahead) build.ahead->EndFeed();
  build.files = std::exchange(FilesList, {});
  CheckList(build);
  const std::vector<ListedFile>& listed = build.listed;

  const bool updating = MultiZipInfo.MultiMode == mmNone && platform::FileExists(ZipName());
  if (updating) {
    LoadDirectory();
    if (IsVolumeSet()) throw EZipException(ZipName() + " is the last volume of a set, which is never rewritten");
    RequireWholeDirectory();
  }
  const TEndCentral& loadedEnd = Directory().End;
  const std::string comment = updating || loadedEnd.Modified ? loadedEnd.Comment : std::string();

  build.output = OpenOutput(updating);
  if (!Password.empty() && !build.keys) build.keys = std::make_unique<ZipAesKeySupply>(Password, KeyMemo);
  StartPipeline(build.ahead ? std::span(listed).first(build.afterStart) : std::span(listed), build);
  if (updating) {
    for (const auto& entry : Directory().Entries) build.progress.AddToTotal(entry.CompressedSize);
    build.written = CopyZipEntries(ZipName(), Directory().Entries, *build.output,
                                   [&build](std::uint64_t bytes) { build.progress.Advance(bytes); });
  }
  build.written.Reserve(build.written.Count() + listed.size());
  build.storedNames.reserve(build.written.Count() + listed.size());
  for (const auto& entry : build.written) build.storedNames.insert(entry.StoredName);
  for (std::size_t index = 0; index < listed.size(); ++index) {
    if (index == build.afterStart && build.ahead) {
      build.pipeline = std::move(build.ahead);
      build.takingAhead = true;
    }
    if (AddFile(listed[index], build)) ++build.added;
  }
  TZipDirectory written;
  written.End = WriteCentralDirectory(*build.output, build.written, comment);
  written.Entries = std::move(build.written);
  written.VolumeSet = build.output->IsVolumeSet();
  if (updating) RequireUnchangedSinceLoad();
  // The last report lets the window work, where the run may be told to
  // end: before the name, so what it removes is never a named archive's.
  build.progress.Finish();
  AdoptWrittenArchive(build.output->Finish(), std::move(written));
  return build.added;
}

void TZipWriter::CheckList(Build& build) {
  std::vector<ListedFile>& listed = build.listed;
  listed.reserve(build.files.size() + FilesAfterList.size());
  const auto check = [&](const std::string& path) {
    // Every item is a path: file names here may contain "*", "?", "<", ">"
    // and "|", so nothing is taken for a mask.
    const auto known = ExclusionNames.find(path);
    if (MatchesZipMaskList(known == ExclusionNames.end() ? path : known->second, ExcludeList)) {
      Skipping(srExcludeList, path);
      return;
    }
    const auto facts = platform::GetFileFacts(path);
    if (!facts || !facts->isRegularFile) {
      if (OnNoSuchFile) OnNoSuchFile(path);
      return;
    }
    build.progress.AddToTotal(facts->size);
    listed.push_back({&path, facts->size, LevelOf(path)});
  };
  for (const std::string& path : build.files) check(path);
  build.afterStart = listed.size();
  for (const std::string& path : FilesAfterList) check(path);
}

int TZipWriter::LevelOf(const std::string& path) const {
  const bool stored = PackLevel == 0 || MatchesZipMaskList(platform::FileNamePart(path), NoCompressList);
  return stored ? 0 : PackLevel;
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

int TZipWriter::ThreadCount() const { return Threads > 0 ? Threads : platform::UsableProcessorCount(); }

void TZipWriter::StartPipeline(std::span<const ListedFile> listed, Build& build) {
  const int threads = ThreadCount();
  if (threads <= 1 || listed.empty()) return;
  std::vector<ZipPackingPipeline::File> files;
  files.reserve(listed.size());
  for (const auto& file : listed) files.push_back({*file.path, file.level});
  build.pipeline =
      std::make_unique<ZipPackingPipeline>(std::move(files), threads, build.keys.get(), [this] { CallProcessMessages(); });
}

SourceFile TZipWriter::TakeNext(const ListedFile& file, Build& build, platform::InputFile& source) {
  if (build.takingAhead) {
    if (const SourceFile* found = build.pipeline->NextOf(*file.path, file.level)) return *found;
    // What was not packed ahead is packed as any list is, from this file on.
    build.takingAhead = false;
    build.pipeline.reset();
    const std::vector<ListedFile>& listed = build.listed;
    StartPipeline(std::span(listed).subspan(static_cast<std::size_t>(&file - listed.data())), build);
  }
  return build.pipeline ? build.pipeline->Next() : OpenSourceFile(*file.path, file.level, source);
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
  const std::string& path = *file.path;
  // Read here, or ahead by the pipeline; a file the pipeline could not open
  // is opened here when the handler asks for a retry.
  platform::InputFile source;
  SourceFile found = TakeNext(file, build, source);
  const bool readAhead = build.pipeline && found.state == SourceFile::State::Open;
  const auto leaveOut = [&](std::optional<TSkipReason> reason) {
    if (readAhead) build.pipeline->Drop();
    build.progress.RemoveFromTotal(file.size);
    if (reason) Skipping(*reason, path);
    return false;
  };
  while (found.state == SourceFile::State::OpenFailed) {
    bool retry = false;
    if (OnSkippingFile) OnSkippingFile(srFileOpenError, path, -1, retry);
    if (!retry) return leaveOut(std::nullopt);
    TryOpening(path, file.level, source, found);
  }
  if (found.state == SourceFile::State::Missing) {
    leaveOut(std::nullopt);
    if (OnNoSuchFile) OnNoSuchFile(path);
    return false;
  }

  TZipHeaderInfo header;
  SetFileFacts(header, found.facts);
  SetStoredName(header, StorePaths ? StoredDirectory(path) : std::string_view(), FileNameOf(path));
  if (build.storedNames.count(header.StoredName) != 0) return leaveOut(srNoOverwrite);
  bool skip = false;
  if (OnStartZip) OnStartZip(path, header, skip);
  if (skip) return leaveOut(srSkippedInStartZip);

  PackedEntry packed;
  try {
    packed = WriteEntry(header, found.plan, build, [&](const PackedOutput& write, const ReadReport& onRead) {
      return readAhead ? build.pipeline->Pack(write, onRead)
                       : PackEntryData(source, found.plan, build.deflater, build.keys.get(), write, onRead);
    });
    source.Close();
    if (packed.changed) packed = WriteAgain(file, header, build, packed);
  } catch (const FileStopped&) {
    // The archive ends with the file before; the pipeline drops the rest of
    // this one when the next is taken, or as it stops.
    build.output->Rewind({header.DiskNumberStart, header.LocalHeaderOffset});
    Skipping(srSkippedInStartZip, path);
    return false;
  }

  const std::string held = std::to_string(packed.bytesRead);
  if (packed.readError != 0) {
    Message(path, "The file could not be read to its end (" + std::string(std::strerror(packed.readError)) +
                      "): the archive holds only its first " + held + " bytes.");
  } else if (packed.reachedLimit) {
    Message(path, "The file grew past " + std::to_string(kZip64Threshold) +
                      " bytes while it was packed: the archive holds only its first " + held + " bytes.");
  } else if (packed.changed) {
    Message(path, "The file changed while it was read, also when it was read again: the " + held +
                      " bytes the archive holds may mix its old and new content.");
  }
  build.written.Add(std::move(header));
  const TZipHeaderInfo& added = build.written.Back();
  build.storedNames.insert(added.StoredName);
  if (OnEndZip) OnEndZip(path, added.UncompressedSize, added.CompressedSize, build.output->CurrentFileSize());
  return true;
}

PackedEntry TZipWriter::WriteEntry(TZipHeaderInfo& header, const EntryPlan& plan, Build& build,
                                   const std::function<PackedEntry(const PackedOutput&, const ReadReport&)>& pack) {
  const std::uint16_t method = plan.level == 0 ? kMethodStored : kMethodDeflated;
  header.CompressionMethod = method;
  header.Flags = static_cast<std::uint16_t>((header.Flags & kFlagUtf8Name) | LevelFlags(PackLevel));
  header.VersionNeeded = plan.zip64Sizes ? kVersionNeededZip64 : kVersionNeededDefault;
  const bool encrypted = !Password.empty();
  if (encrypted) {
    // AE-2: the method and the strength in an extra record of both headers,
    // and no CRC, which would tell something of a small file's content.
    header.CompressionMethod = kMethodAes;
    header.Flags |= kFlagEncrypted;
    header.VersionNeeded = kVersionNeededAes;
    header.OtherExtraFields = WithoutAesRecord(header.OtherExtraFields) + AesExtraRecord(method);
  }
  const std::string placeholder = EncodeLocalHeader(header, plan.zip64Sizes, header.OtherExtraFields);
  // A local header is never the last thing in a volume.
  const ZipPosition at = build.output->ReserveUnsplit(placeholder.size() + 1);
  header.DiskNumberStart = at.disk;
  header.LocalHeaderOffset = at.offset;
  build.output->Write(placeholder.data(), placeholder.size());

  const auto write = [&build](const char* data, std::size_t size) { build.output->Write(data, size); };
  const auto onRead = [this, &build](std::size_t size) {
    build.progress.Advance(size);
    if (StopRequested && StopRequested()) throw FileStopped{};
  };
  const PackedEntry packed = pack(write, onRead);
  header.Crc32 = encrypted ? 0 : packed.crc32;
  header.UncompressedSize = packed.bytesRead;
  header.CompressedSize = packed.bytesWritten;
  build.output->WriteAt(at, EncodeLocalHeader(header, plan.zip64Sizes, header.OtherExtraFields));
  // The window works after every file, also where many small files fill no
  // buffer of the output.
  CallProcessMessages();
  return packed;
}

PackedEntry TZipWriter::WriteAgain(const ListedFile& file, TZipHeaderInfo& header, Build& build,
                                   const PackedEntry& first) {
  // Read once more, on this thread: a file that was being saved is most
  // likely whole by now. Gone or locked meanwhile, the first reading stays.
  platform::InputFile source;
  const SourceFile found = OpenSourceFile(*file.path, file.level, source);
  if (found.state != SourceFile::State::Open) return first;
  build.output->Rewind({header.DiskNumberStart, header.LocalHeaderOffset});
  build.progress.AddToTotal(found.facts.size);
  SetFileFacts(header, found.facts);
  return WriteEntry(header, found.plan, build, [&](const PackedOutput& write, const ReadReport& onRead) {
    return PackEntryData(source, found.plan, build.deflater, build.keys.get(), write, onRead);
  });
}

void TZipWriter::Skipping(TSkipReason reason, const std::string& path) {
  bool retry = false;  // read back only for an open failure
  if (OnSkippingFile) OnSkippingFile(reason, path, -1, retry);
}

void TZipWriter::Message(const std::string& path, const std::string& text) {
  if (OnMessage) OnMessage(path, text);
}
