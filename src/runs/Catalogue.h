#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/DateTime.h"
#include "runs/FolderSnapshot.h"
#include "runs/LocaleFormat.h"
#include "runs/MessageTable.h"

// One archive, or one log whose archive is missing, as the catalogue lists it.
struct tNoltItem {
  // The log is looked for beside the file with the extension ".log".
  tNoltItem(const std::string& path, std::int64_t size);
  tNoltItem(const std::string& path, std::int64_t size, const std::string& logPath);

  std::string FileName;
  std::int64_t Size = 0;
  std::string LogName;
  TDateTime Created = 0;   // last write, at the two-second precision of DOS times
  // The start in the log's BEGIN line: what the program wrote, which neither
  // a copy nor a touch of the files changes. Empty without one.
  std::optional<TDateTime> Started;
  // Where the run stands among the others: its start, else (no log, or none
  // in it) the file's last write.
  TDateTime RunTime = 0;
  std::int64_t WrittenNanos = 0;     // last write, as finely as the file system keeps it
  std::int64_t LogWrittenNanos = 0;  // the same of the log, which a run ends after its archive
  TDateTime Duration = 0;  // Created minus the start in the log; 0 without one
  bool IsLogOnly = false;
  bool Unfinished = true;  // no END line among the log's last lines, or no log
  bool Stopped = false;    // the user stopped the run after the archive was begun
  // Bytes a run that made no archive found it needed, as its log says.
  std::int64_t NeededBytes = 0;
  std::string Name;

  // An archive whose run reached its end unstopped: the backup to fall back on.
  bool IsGood() const { return !IsLogOnly && !Unfinished && !Stopped; }
};

// Whether the entry's file is still the one listed: there, and written at
// the same time (a later archive under the same name is another archive).
bool IsUnchangedOnDisk(const tNoltItem& item);

// Bytes of an archive with all its volumes, without its log.
std::int64_t ArchiveSize(const std::string& path);
std::int64_t ArchiveSize(const TFolderSnapshot& folder, const std::string& path);

// A file that deleting an archive left in place, and why.
struct TDeleteFailure {
  std::string File;
  std::string Reason;
};

// Deletes the volumes, then the archive, then its log, read-only ones too,
// and no other file that shares their base name. It stops at the first file
// that stays: the log goes last, so an archive left on the disk stays listed
// and is rotated later. Nothing when every file went.
std::optional<TDeleteFailure> DeleteArchiveFiles(const std::string& path);

// Deletes what killed runs left in the folder: the temporary files of
// archives and volumes (IsLeftoverTemporary), and the volumes of a run whose
// log has no archive and no end. Only while holding the folder's lock, so no
// run is writing one of them.
void DeleteLeftoversOfKilledRuns(const std::string& archiveFolder);

struct TCatalogueEntry {
  tNoltItem Item;
  // ArchiveSize of an archive; of a lone log its Size and any volumes a
  // killed run left beside it.
  std::int64_t ArchiveBytes = 0;
};

// The archives of the archive folder, oldest first, each with its log, and
// the logs without an archive. An archive of a run ("Data" and a number)
// whose log is gone is listed too, as unfinished: it takes room and is
// rotated, but is never the backup kept. An archive of ours is a regular
// file: a link is none.
//
// Runs are ordered by RunTime; equal ones by the last writes as finely as the
// file system keeps them (an archive's, or a lone log's), then by the logs':
// numbers are used again, and two runs may start within one second. A run
// dated more than a day after now was made under a wrong clock: it cannot be
// placed, so it counts as older than every other, and the run just made
// stays the newest.
class TCatalogue {
 public:
  void RescanCatalogue(const std::string& archiveFolder, TDateTime now = platform::Now());

  const std::vector<TCatalogueEntry>& Entries() const { return entries_; }
  bool Empty() const { return entries_.empty(); }
  const TCatalogueEntry* Newest() const { return entries_.empty() ? nullptr : &entries_.back(); }
  // The entry found last by the rescan, which the list selects.
  std::optional<std::size_t> SelectedIndex() const { return selected_; }
  // With the leftover temporary files of killed runs, which take room too.
  std::int64_t TotalArchiveBytes() const { return totalArchiveBytes_; }

 private:
  std::vector<TCatalogueEntry> entries_;
  std::optional<std::size_t> selected_;
  std::int64_t totalArchiveBytes_ = 0;
};

// What the list shows of one entry: image 0 for an archive, 1 for a lone log
// or an unfinished run.
struct TCatalogueRow {
  std::string Name;
  std::string Length;
  std::string Created;
  std::string Taking;
  int Image = 0;
};
TCatalogueRow DescribeCatalogueEntry(const TCatalogueEntry& entry, const ILocaleFormat& locale,
                                     const TMessageTable& infoText);

// Status panels 0 (number of entries) and 1 (total size).
struct TCatalogueTotals {
  std::string FileCount;
  std::string TotalSize;
};
TCatalogueTotals DescribeCatalogueTotals(const TCatalogue& catalogue, const ILocaleFormat& locale,
                                         const TMessageTable& infoText);
