/*
 * Builds the list of archives and logs from one snapshot of the archive folder, and answers
 * questions about archive files on disk. Each tNoltItem reads its file times and the first and
 * last lines of its log. RescanCatalogue turns each .7z or .zip that has a log or a run's name,
 * then each unpaired Data*.log, into entries. It adds up their sizes together with leftover
 * temporary files, then sorts the entries by run time. Deletion, size and leftover cleanup all
 * find an archive's volumes, archive and log through ArchiveFilesOf by the shared base name.
 */
#include "runs/Catalogue.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <tuple>
#include <unordered_set>

#include "platform/CaseInsensitive.h"
#include "platform/FileFacts.h"
#include "platform/FileSearch.h"
#include "runs/ArchiveFiles.h"
#include "runs/FormatText.h"
#include "runs/LogFileEnds.h"
#include "runs/RunLogFormat.h"

namespace {

// Entries are pushed in this order before sorting, which decides which file is found last.
constexpr const char* kArchiveExtensions[] = {"7z", "zip"};

// A day leaves room for a clock moved back by a journey across time zones.
constexpr TDateTime kLaterThanNowAllowed = 1.0;

TDateTime AtDosPrecision(TDateTime value) {
  return platform::FromDosDateTime(platform::ToDosDateTime(value));
}

// The closing lines stand last unless something was added to the log: only
// then is it read further back.
std::optional<TFileEnds> ReadLogEnds(const std::string& logPath) {
  // Reading a short tail first keeps the common case cheap. The longer search runs only when the
  // last line is no end line.
  auto ends = ReadFileEnds(logPath, kLogClosingLineCount, kLogClosingBytes);
  if (!ends || IsLogEndLine(ends->LastLine())) return ends;
  return ReadFileEnds(logPath, kLogLinesSearchedForEnd, kLogBytesSearchedForEnd);
}

// A run that made no archive and has no end was killed; its volumes are no
// archive anyone can open.
bool IsVolumeLeftover(const TFolderSnapshot& folder, const TFolderSnapshot::File& log) {
  const std::string baseName = BaseNameOf(log.Name);
  // Leftover volumes need a run's name and no archive beside the log.
  if (!IsRunArchiveFile(log.Name) || !ArchiveFilesOf(folder, baseName, {ArchiveFileKind::Archive}).empty()) return false;
  const auto ends = ReadLogEnds(folder.Folder() + log.Name);
  // A log that cannot be read counts as having no end.
  return !ends || !ParseLogClosing(ends->LastLines).Ended;
}

}  // namespace

tNoltItem::tNoltItem(const std::string& path, std::int64_t size)
    : tNoltItem(path, size, platform::ChangeExtension(path, ".log")) {}

tNoltItem::tNoltItem(const std::string& path, std::int64_t size, const std::string& logPath)
    : FileName(path),
      Size(size),
      LogName(logPath),
      IsLogOnly(platform::ToUpperAscii(platform::ExtensionOf(path)) == ".LOG"),
      Name(platform::FileNamePart(path)) {
  // A file that cannot be read leaves Created and RunTime at 0.
  if (const auto facts = platform::GetFileFacts(path)) {
    Created = AtDosPrecision(facts->lastWrite);
    RunTime = facts->lastWrite;
    WrittenNanos = facts->lastWriteNanos;
  }
  if (const auto log = platform::GetFileFacts(LogName)) LogWrittenNanos = log->lastWriteNanos;
  const auto ends = ReadLogEnds(LogName);
  // Without a readable log, Started stays empty and Unfinished keeps its default of true.
  if (!ends) return;
  Started = ParseLogBeginTime(ends->FirstLine);
  if (Started) {
    // A start of 10:00 and a last write of 10:30 give a Duration of 30 minutes. RunTime then takes
    // the logged start, which copying the files does not move.
    Duration = Created - *Started;
    RunTime = *Started;
  }
  // A run tells just before its end what it needed when it made no archive,
  // and that it was stopped when its archive lacks files.
  const TLogClosing closing = ParseLogClosing(ends->LastLines);
  Unfinished = !closing.Ended;
  if (IsLogOnly) {
    // NeededBytes is kept only for a lone log, and Stopped only for an archive.
    NeededBytes = closing.NeededBytes.value_or(0);
  } else {
    Stopped = closing.Stopped;
  }
}

bool IsUnchangedOnDisk(const tNoltItem& item) {
  const auto facts = platform::GetFileFacts(item.FileName);
  // Nanoseconds are compared, so a file written again within the same second still counts as
  // changed.
  return facts && facts->lastWriteNanos == item.WrittenNanos;
}

std::int64_t ArchiveSize(const std::string& path) {
  return ArchiveSize(TFolderSnapshot(platform::FolderPart(path)), path);
}

std::int64_t ArchiveSize(const TFolderSnapshot& folder, const std::string& path) {
  std::int64_t bytes = 0;
  for (const auto* file : ArchiveFilesOf(folder, BaseNameOf(path), {ArchiveFileKind::Archive, ArchiveFileKind::Volume})) {
    bytes += file->Size;
  }
  return bytes;
}

std::optional<TDeleteFailure> DeleteArchiveFiles(const std::string& path) {
  const TFolderSnapshot folder(platform::FolderPart(path));
  // errno is read right after the failing call, before any other call can change it.
  for (const ArchiveFileKind kind : {ArchiveFileKind::Volume, ArchiveFileKind::Archive, ArchiveFileKind::Log}) {
    for (const auto* file : ArchiveFilesOf(folder, BaseNameOf(path), {kind})) {
      const std::string filePath = folder.Folder() + file->Name;
      if (!platform::DeleteFileForced(filePath)) return TDeleteFailure{filePath, std::strerror(errno)};
    }
  }
  return std::nullopt;
}

void DeleteLeftoversOfKilledRuns(const std::string& archiveFolder) {
  const TFolderSnapshot folder(platform::WithTrailingSlash(archiveFolder));
  for (const auto& file : folder.Files()) {
    // The temporary file is deleted and the loop goes on, since its name may still need the checks
    // below.
    if (IsLeftoverTemporary(file.Name)) platform::DeleteFileForced(folder.Folder() + file.Name);
    if (ArchiveFileKindOf(BaseNameOf(file.Name), file.Name) != ArchiveFileKind::Log) continue;
    const auto volumes = ArchiveFilesOf(folder, BaseNameOf(file.Name), {ArchiveFileKind::Volume});
    // Volumes are deleted only when their log has no archive and no end.
    if (volumes.empty() || !IsVolumeLeftover(folder, file)) continue;
    for (const auto* volume : volumes) platform::DeleteFileForced(folder.Folder() + volume->Name);
  }
}

void TCatalogue::RescanCatalogue(const std::string& folderPath, TDateTime now) {
  // Everything is cleared first, so an empty or missing folder leaves an empty catalogue with no
  // selection.
  entries_.clear();
  selected_.reset();
  totalArchiveBytes_ = 0;
  const std::string archiveFolder = platform::WithTrailingSlash(folderPath);
  const TFolderSnapshot folder(archiveFolder);
  std::unordered_set<std::string> listedLogNames;

  for (const char* extension : kArchiveExtensions) {
    const std::string pattern = std::string("*.") + extension;
    for (const auto& file : folder.Files()) {
      if (!platform::MatchesFileSearchPattern(file.Name, pattern)) continue;
      // The log is matched ignoring case, and the name it has on disk is kept.
      const auto logName = folder.FindIgnoringCase(BaseNameOf(file.Name) + ".log");
      // Another program's archive kept here is none of the rotation's business.
      if (!logName && !IsRunArchiveFile(file.Name)) continue;
      tNoltItem item = logName ? tNoltItem(archiveFolder + file.Name, file.Size, archiveFolder + *logName)
                               : tNoltItem(archiveFolder + file.Name, file.Size);
      const std::int64_t bytes = ArchiveSize(folder, item.FileName);
      totalArchiveBytes_ += bytes;
      // Paired log names are recorded so the second pass does not list them again.
      if (logName) listedLogNames.insert(*logName);
      entries_.push_back({std::move(item), bytes});
    }
  }
  for (const auto& file : folder.Files()) {
    // A killed run's temporary file takes room until the next run removes it.
    if (IsLeftoverTemporary(file.Name)) totalArchiveBytes_ += file.Size;
    // Only logs named like a run's become lone entries.
    if (!platform::MatchesFileSearchPattern(file.Name, "Data*.log")) continue;
    if (listedLogNames.contains(file.Name)) continue;
    const std::string logPath = archiveFolder + file.Name;
    // Volumes a killed run left beside its log take room until a run removes them.
    const std::int64_t bytes = file.Size + ArchiveSize(folder, logPath);
    totalArchiveBytes_ += bytes;
    entries_.push_back({tNoltItem(logPath, file.Size, logPath), bytes});
  }

  if (entries_.empty()) return;
  // The name is taken before sorting, so the selection follows the file found last, not its sorted
  // position.
  const std::string lastFound = entries_.back().Item.FileName;
  const auto order = [now](const TCatalogueEntry& entry) {
    const tNoltItem& item = entry.Item;
    // false sorts before true. With now at day 100, a RunTime of 101.5 is not placed and sorts
    // before every placed entry.
    const bool placed = item.RunTime <= now + kLaterThanNowAllowed;
    return std::tuple(placed, item.RunTime, item.WrittenNanos, item.LogWrittenNanos);
  };
  // The stable sort keeps the found order for entries equal in all four keys.
  std::stable_sort(entries_.begin(), entries_.end(),
                   [&order](const auto& a, const auto& b) { return order(a) < order(b); });
  const auto found = std::find_if(entries_.begin(), entries_.end(),
                                  [&](const auto& e) { return e.Item.FileName == lastFound; });
  // lastFound came from entries_, so find_if always finds it.
  selected_ = static_cast<std::size_t>(found - entries_.begin());
}

TCatalogueRow DescribeCatalogueEntry(const TCatalogueEntry& entry, const ILocaleFormat& locale,
                                     const TMessageTable& infoText) {
  const tNoltItem& item = entry.Item;
  TCatalogueRow row;
  row.Name = item.Name;
  row.Created = FormatDateTime(locale, item.Created);
  // A lone log shows its size in bytes rather than megabytes, and image 1.
  if (item.IsLogOnly) {
    row.Length = std::to_string(item.Size);
    row.Taking = infoText[itError];
    row.Image = 1;
    return row;
  }
  row.Length = FormatMegabytes(locale, entry.ArchiveBytes) + " MB";
  if (item.Unfinished) {
    row.Taking = infoText[itUnfinished];
    row.Image = 1;
  } else if (item.Duration != 0) {
    row.Taking = FormatClock(locale, item.Duration);
  }
  return row;
}

TCatalogueTotals DescribeCatalogueTotals(const TCatalogue& catalogue, const ILocaleFormat& locale,
                                         const TMessageTable& infoText) {
  // The count includes lone logs, and the total includes leftover temporary files.
  return {FormatText(infoText[itFileCount], {static_cast<std::int64_t>(catalogue.Entries().size())}),
          FormatText(infoText[itTotalSize], {FormatMegabytes(locale, catalogue.TotalArchiveBytes())})};
}
