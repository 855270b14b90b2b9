#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "config/ArchivePassword.h"
#include "config/ArchiverSettings.h"
#include "engines/sevenzip/SevenZip.h"
#include "engines/zip/ZipAesKeyMemo.h"
#include "engines/zip/ZipWriter.h"
#include "platform/FolderLock.h"
#include "runs/ArchiveFiles.h"
#include "runs/ArchiverView.h"
#include "runs/Catalogue.h"
#include "runs/FileCollection.h"
#include "runs/LocaleFormat.h"
#include "runs/MessageTable.h"
#include "runs/Pacer.h"
#include "runs/RemoteFetch.h"
#include "runs/RunLog.h"
#include "runs/SpaceNeeds.h"

// Counts the writer's skip reports that carry the same file name in a row;
// it lives as long as the program, so a file given up at the end of one run
// and reported first in the next is skipped at once.
class TSkipCounter {
 public:
  int Count(const std::string& name) {
    if (name != name_) {
      name_ = name;
      count_ = 0;
    }
    return ++count_;
  }

 private:
  std::string name_;
  int count_ = 0;
};

// What a run works with; owned by the archiver and alive for every run.
struct TRunServices {
  const ArchiverSettings& Settings;
  const SourceList& Sources;
  const RemoteList& Remote;
  IArchiverView& View;
  const ILocaleFormat& Locale;
  const TMessageTable& InfoText;
  const TMessageTable& RunText;
  std::function<TDateTime()> Now;
  const TTicks& Ticks;
  FreeBytesQuery FreeBytes;
  IRemoteFetch* RemoteFetch;  // none: a remote list fetches nothing
  const TCatalogue& Catalogue;
  TZipWriter& ZipWriter;
  std::function<TSevenZip&()> SevenZip;  // made on first use; throws when the library is missing
  TSkipCounter& SkipCounter;
  std::function<void()> RescanCatalogue;
  // The tray goes through the archiver, which remembers the set it shows.
  std::function<void(TrayIconSet set, bool cycling)> SetTrayIcons;
  // The end of every run: the schedule ticks again and catches up.
  std::function<void()> AfterRun;
  // A run that ended before it could write its log still used its period:
  // nothing in the folder tells the schedule so.
  std::function<void()> CountAttemptWithoutLog;
  // The password of encrypted archives, asked for by a run that encrypts.
  std::function<TArchivePassword()> ArchivePassword;
};

// What a run left: the exit code of a start-up archive tells it.
enum class TRunOutcome { NoArchive, Archived, ArchivedWithErrors };

// One archive run from making room to the outcome: the archive, its log
// beside it, and what the window shows meanwhile.
class TArchiveRun {
 public:
  explicit TArchiveRun(TRunServices services) : s_(std::move(services)) {}

  void RunArchive(const std::string& Comment);
  void Stop();
  // The program is ending: the run stops where it next lets the window work,
  // leaves no partial archive behind and ends its log saying why. Nothing
  // when no run is in progress.
  void Abandon();

  // Also while the run prepares: the window works while the keyring is
  // asked, and must neither start another run nor change the settings.
  bool Running() const { return preparing_ || running_; }
  bool StopRequested() const { return stopRequested_; }
  std::int64_t ErrorCount() const { return errorCount_; }
  TRunOutcome Outcome() const { return outcome_; }
  // What the window showed of the outcome at the end of the last run.
  const std::string& OutcomeText() const { return outcomeText_; }
  const std::string& ArchivePath() const { return archivePath_; }
  const std::string& LogPath() const { return logPath_; }

 private:
  // Why the archive folder cannot take a run, if it cannot.
  std::optional<std::string> FolderRefusal(const platform::TFolderLock& lock, const std::string& folder) const;
  void FailBeforeLog(const std::string& reason);
  // The password for this run's archive when it is to be encrypted; the
  // reason to make no archive when none can be had.
  std::optional<std::string> TakePassword();
  void ForgetPassword();
  void MakeRoom();
  void FetchRemoteFiles();
  // What packs the files, set before the fetch: the writer packs the copies
  // while the fetch goes on.
  void SetZipPackingOptions();
  void PackWithZip(const std::string& comment);
  void PackWithSevenZip(const std::string& comment);
  void FinishRun(std::int64_t FileCount);
  // Reads back the archive just made; true when a stop ended the test early.
  bool TestArchive();
  // The log's error line with the reason, the window's status.
  void AbortRun(const std::string& reason, const std::string& status);
  // Commands back, the log's closing lines written, the progress bar hidden;
  // false when the log could not be written whole.
  bool EndRun();
  // A run that made no archive says in its log how much room it needed.
  void WriteNeededSpace();
  std::string WithLogFailure(const std::string& text, bool logWhole) const;
  void ThrowIfAbandoned() const;
  void DeletePartialArchive(std::initializer_list<ArchiveFileKind> kinds);

  void ShowPhase(const std::string& text, StatusImage image);
  // The engines report far more often than a person can see: a report that
  // comes too soon after the last one shown is left out. A packing report
  // also lets the window work, and ends the run if the program is ending.
  void ShowPercent(int percent);
  void ShowPercentText(int percent, const std::string& format);
  void ShowCollected(std::int64_t collected);
  // Shows the last count of the collection if it was left out; the engine's
  // first report then shows at once, as it offers Stop.
  void EndCollection();
  void ShowCollectedCount();
  // Lets the window handle its events, a few dozen times a second; then
  // ends the run if the program is ending.
  void Pump();
  void PumpMessages();
  // Red status, the attention icons and, while the window is hidden, a balloon.
  void ShowFailure(const std::string& status, const std::string& balloonTitle,
                   const std::string& balloonText, BalloonIcon icon);
  TCollectionProgress CollectionProgress();
  void ReportUnreadableFolder(const TUnreadableFolder& folder);
  // One " - Not found" line, counted: the same for both engines.
  void ReportNotFound(const std::string& path);
  const std::optional<std::vector<std::string>>& FetchedFiles() const;

  void ConnectZipEvents();
  void ConnectSevenZipEvents(TSevenZip& engine);
  void ZipSkippingFile(const std::string& path, bool& retry);
  void ZipEndFile(const std::string& path, std::uint64_t uncompressed, std::uint64_t compressed);
  void SevenZipProgress(std::int64_t bytesDone);

  TRunServices s_;
  TPacer display_{s_.Ticks, std::chrono::milliseconds(200)};
  TPacer pump_{s_.Ticks, std::chrono::milliseconds(50)};
  TRunLog log_;
  bool preparing_ = false;  // asked for, before its log is begun
  bool running_ = false;
  bool stopRequested_ = false;
  std::int64_t errorCount_ = 0;
  bool abandoned_ = false;
  bool archiveNamed_ = false;  // the archive is whole under its name: none of it is partial
  bool filesLeftOutByStop_ = false;  // the user's Stop left files out of the archive
  TRunOutcome outcome_ = TRunOutcome::NoArchive;
  std::string outcomeText_;
  int packPercent_ = 0;  // of the sources, as the engine last reported it
  std::uint64_t archiveBytesWritten_ = 0;
  std::int64_t addedCount_ = 0;
  std::int64_t sevenZipTotal_ = 0;
  std::string currentFileName_;
  std::int64_t collected_ = 0;
  bool collectedShown_ = true;
  std::string pendingFileNote_;  // what the writer said of the file being packed
  std::string archivePath_;
  std::string logPath_;
  std::string password_;  // empty: the archive is not encrypted
  // The keys of the encrypted ZIP entries written, for the test after the run.
  std::unique_ptr<ZipAesKeyMemo> zipKeys_;
};
