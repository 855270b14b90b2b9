#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "config/ArchivePassword.h"
#include "config/ArchiverSettings.h"
#include "engines/sevenzip/SevenZip.h"
#include "engines/zip/ZipWriter.h"
#include "platform/DateTime.h"
#include "platform/FileFacts.h"
#include "platform/ProgramFolder.h"
#include "runs/ArchiveComments.h"
#include "runs/ArchiveRun.h"
#include "runs/ArchiverView.h"
#include "runs/Catalogue.h"
#include "runs/LocaleFormat.h"
#include "runs/MessageTable.h"
#include "runs/OffsiteText.h"
#include "runs/Pacer.h"
#include "runs/RemoteFetch.h"
#include "runs/Schedule.h"
#include "runs/SpaceNeeds.h"

// What the application hands the archiver besides the window; the defaults
// are the real clock, disk and 7-Zip library.
struct TArchiverOptions {
  std::function<TDateTime()> Now = platform::Now;
  // Paces what a run shows and how often it lets the window work.
  TTicks Ticks = std::chrono::steady_clock::now;
  FreeBytesQuery FreeBytes = platform::FreeBytes;
  IRemoteFetch* RemoteFetch = nullptr;
  // Asks the system to switch the computer off; true when it took the
  // request. Nothing is asked when empty.
  std::function<bool()> RequestShutdown;
  std::function<std::unique_ptr<TSevenZip>()> MakeSevenZip = [] { return std::make_unique<TSevenZip>(); };
  // The program folder's own: its password file, else its keyring entry.
  std::function<TArchivePassword(const ArchiverSettings&)> ArchivePassword = [](const ArchiverSettings& settings) {
    return LookUpArchivePassword(settings, platform::LocateProgramFolder().Path);
  };
};

// Everything the main window does that is not drawing: the schedule, the
// runs, the catalogue with its rotation, and the archive comments. The window
// forwards its commands and timer ticks here and shows what it is told.
class TArchiver {
 public:
  TArchiver(IArchiverView& view, const ILocaleFormat& locale, TArchiverOptions options = {});
  TArchiver(const TArchiver&) = delete;
  TArchiver& operator=(const TArchiver&) = delete;

  ArchiverSettings Settings;
  SourceList Sources;
  RemoteList Remote;
  TMessageTable InfoText = BuiltInInfoText();
  TMessageTable RunText = BuiltInRunText();
  TMessageTable OffsiteText = BuiltInOffsiteText();
  bool StartupArchiveRequested = false;  // the first argument was "START"
  bool ShutDownAfterRegularRun = false;  // the checked state of acShutDown
  // A run made an archive: its second copy follows, after the run has ended.
  std::function<void()> OnArchiveMade;

  // The window was created with the settings loaded.
  void Start();
  // The settings dialog was confirmed.
  void SettingsConfirmed();

  // The one-second timer.
  void SchedulerTick();
  void RefreshSchedule(bool Force);
  void SetPaused(bool paused);

  std::string ManualRunComment() const;
  // False when no run began: one is in progress, or the program is ending.
  bool RunArchive(const std::string& Comment);
  void Stop() { run_.Stop(); }
  // The program is ending (the session ends, or it was told to terminate): a
  // run in progress is abandoned at once, and no run or shutdown follows.
  void EndProgram();

  void RescanCatalogue();
  // The entry commands take a copy of the entry: while their question is
  // open, a run or the folder watch may rebuild the list under it.
  std::string DeleteQuestion(const tNoltItem& item) const;
  // After the user confirmed DeleteQuestion. Empty when deleted; else the
  // reason: the archive is no longer the one asked about (nothing is
  // deleted), or the file that could not be deleted.
  std::optional<std::string> DeleteArchive(const tNoltItem& item);
  // The archive folder changed on disk.
  void FolderChanged();
  void MainWindowShown();
  void MainWindowHidden();
  // Every change of the tray's icon set goes through here: the tray hint
  // says what the icons show.
  void SetTrayIcons(TrayIconSet set, bool cycling);

  // Panel 2 for the selected entry, half a second after the selection.
  void ShowComment(std::optional<std::size_t> index);
  std::optional<TCommentEdit> BeginCommentEdit(const tNoltItem& item);
  // Empty when stored, else the reason (the archive may be gone meanwhile).
  std::optional<std::string> CommitCommentEdit(const tNoltItem& item, const std::string& comment);

  const TCatalogue& Catalogue() const { return catalogue_; }
  bool Running() const { return run_.Running(); }
  TDateTime TimeToRun() const { return timeToRun_; }
  TDateTime PlannedStart() const { return plannedStart_; }
  TDateTime ExtraDelay() const { return extraDelay_; }
  bool WaitPending() const { return waitPending_; }
  bool StartupChecksDone() const { return startupChecksDone_; }
  const TArchiveRun& LastRun() const { return run_; }

 private:
  // The time of the newest archive or log, or of a later run that failed
  // before it could write its log: a period holding it is served.
  std::optional<TDateTime> LastAttempt() const;
  void RefreshSpaceFigures(bool force);
  void StartupChecks();
  void WarnOnStartup(InfoTextIndex warning);
  void AfterRun();
  TSevenZip& SevenZip();

  IArchiverView& view_;
  const ILocaleFormat& locale_;
  TArchiverOptions options_;
  TCatalogue catalogue_;
  TZipWriter zipWriter_;
  // Comments are read and changed through a reader of their own: the command
  // stays enabled during a run, and the writer's name must not change mid-build.
  TZipReader commentReader_;
  std::unique_ptr<TSevenZip> sevenZip_;
  TSkipCounter skipCounter_;
  TArchiveRun run_;
  TSpaceCheck spaceCheck_;

  std::optional<TDateTime> lastAttemptWithoutLog_;
  TDateTime timeToRun_ = 0;
  TDateTime plannedStart_ = 0;
  TDateTime extraDelay_ = 0;
  std::optional<TDelayedRun> delayed_;  // reset with extraDelay_, by a run
  bool waitPending_ = true;
  bool startupChecksDone_ = false;
  bool paused_ = false;
  bool trayAttention_ = false;
  bool runInProgress_ = false;
  bool ending_ = false;
};
