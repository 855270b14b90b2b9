/*
 * Runs the main window's non-drawing work: it holds the schedule state (wait pending, extra delay,
 * delayed run, time to run), keeps the catalogue current and pushes totals, space figures,
 * countdown and tray state to the view. The one-second timer calls SchedulerTick, which refreshes
 * the plan and, once the time has come, starts a run through RunArchive into the shared
 * TArchiveRun. The run calls back into this object through the services built in the constructor.
 * Most commands end with RescanCatalogue followed by RefreshSchedule(true), because the plan and
 * the tray hint read the newest catalogue entry. runInProgress_ and ending_ keep a run from
 * starting twice or after the program began to end.
 */
#include "runs/Archiver.h"

#include <algorithm>

#include "platform/FolderLock.h"
#include "runs/FormatText.h"

// Members are built in declaration order, so options_, catalogue_, zipWriter_ and skipCounter_
// exist before run_ takes references to them. The lambdas capture this, which is one reason the
// class cannot be copied. The next-to-last lambda records the time of a run that failed before
// writing its log; LastAttempt counts that time.
TArchiver::TArchiver(IArchiverView& view, const ILocaleFormat& locale, TArchiverOptions options)
    : view_(view),
      locale_(locale),
      options_(std::move(options)),
      run_(TRunServices{
          Settings,
          Sources,
          Remote,
          view,
          locale,
          InfoText,
          RunText,
          options_.Now,
          options_.Ticks,
          options_.FreeBytes,
          options_.RemoteFetch,
          catalogue_,
          zipWriter_,
          [this]() -> TSevenZip& { return SevenZip(); },
          skipCounter_,
          [this] { RescanCatalogue(); },
          [this](TrayIconSet set, bool cycling) { SetTrayIcons(set, cycling); },
          [this] { AfterRun(); },
          [this] { lastAttemptWithoutLog_ = options_.Now(); },
          [this] { return options_.ArchivePassword(Settings); },
      }) {}

// The delay is dropped and waitPending_ is set, so the first plan starts again from the configured
// wait. The catalogue is rescanned before planning because the plan reads the newest entry.
void TArchiver::Start() {
  waitPending_ = true;
  extraDelay_ = 0;
  delayed_.reset();
  view_.EnableScheduleTimer(true);
  RescanCatalogue();
  RefreshSchedule(true);
}

void TArchiver::SettingsConfirmed() {
  waitPending_ = true;
  RescanCatalogue();
  RefreshSchedule(true);
}

void TArchiver::RefreshSchedule(bool Force) {
  const TDateTime now = options_.Now();
  RefreshSpaceFigures(Force);
  const TCatalogueEntry* newest = catalogue_.Newest();
  const std::optional<TDateTime> newestCreated =
      newest ? std::optional<TDateTime>(newest->Item.Created) : std::nullopt;
  // The hint is built before the new plan, so it shows the time to run left by the previous
  // refresh.
  view_.SetTrayHint(DescribeTrayHint({view_.IsMainWindowVisible(), trayAttention_, newestCreated, timeToRun_},
                                     locale_, InfoText));

  // waitPending_ is cleared once a plan is taken. It is true only for the first plan after Start,
  // a confirmed dialog, a pause change or a deletion.
  const auto plan = PlanNextRun(
      {Settings.Periods, LastAttempt(), now, waitPending_, extraDelay_, Settings.WaitSeconds, delayed_});
  // Without a plan, the fields keep their previous values and no countdown is updated.
  if (!plan) {
    // Nothing is planned because nothing is set, not because of Pause; the
    // times of periods just removed must not stay either.
    if (Settings.Periods.empty() && !paused_) {
      view_.ShowStartTime(InfoText[itNotConfigured]);
      view_.ShowRemaining(InfoText[itNotConfigured]);
    }
    return;
  }
  extraDelay_ = plan->ExtraDelay;
  delayed_ = plan->Delayed;
  waitPending_ = false;
  plannedStart_ = plan->PlannedStart;
  timeToRun_ = plan->TimeToRun;
  view_.ShowStartTime(FormatDateTime(locale_, plannedStart_));
  view_.ShowRemaining(DescribeRemaining(timeToRun_, locale_));
  view_.SetCountdownBlinking(IsCountdownBlinking(timeToRun_));
}

std::optional<TDateTime> TArchiver::LastAttempt() const {
  const TCatalogueEntry* newest = catalogue_.Newest();
  if (!newest) return lastAttemptWithoutLog_;
  // If the newest archive was created at 10:00 and a run without a log failed at 10:05, the result
  // is 10:05. With no such run, value_or yields the newest entry's own time, so max returns it.
  return std::max(newest->Item.Created, lastAttemptWithoutLog_.value_or(newest->Item.Created));
}

void TArchiver::RefreshSpaceFigures(bool force) {
  const TDateTime now = options_.Now();
  // The space needs are computed again only when the check is due. The figures are shown on every
  // call, from the last record.
  if (spaceCheck_.IsDue(force, now)) {
    spaceCheck_.Record(ComputeSpaceNeeds(catalogue_, Settings, options_.FreeBytes), now);
    view_.ShowDeletionNotice(DescribeDeletions(spaceCheck_.Last(), InfoText, RunText));
  }
  view_.ShowSpaceFigures(DescribeSpace(spaceCheck_.Last(), Settings, locale_, InfoText, RunText));
}

void TArchiver::SchedulerTick() {
  // RunArchive lets the window process messages, which can deliver a tick during a run.
  if (runInProgress_) return;
  RefreshSchedule(false);
  const bool scheduled = !Settings.Periods.empty();
  if (scheduled && timeToRun_ <= 0) {
    // A due run clears the delay so the next plan starts from the new last attempt.
    extraDelay_ = 0;
    delayed_.reset();
    RunArchive(RunComment(RunKind::Scheduled, options_.Now(), locale_, InfoText));
    // A shutdown is offered only after a scheduled run, never after a manual or start-up run, and
    // not while the program ends.
    if (!ending_ && ShutDownAfterRegularRun && view_.ConfirmShutdown()) {
      // The program ends only once the system took the request: else the
      // computer would stay on with no one making its archives.
      if (!options_.RequestShutdown || options_.RequestShutdown()) {
        view_.CloseProgram();
      } else {
        SetTrayIcons(TrayIconSet::Attention, true);
        view_.ShowStatus(RunText[rtShutdownRefused], true, StatusImage::Error);
        view_.ShowBalloon(InfoText[itAttentionTitle], RunText[rtShutdownRefused], BalloonIcon::Warning,
                          kBalloonSeconds);
      }
    }
  }
  // The checks run once, on the first tick where no scheduled run is due, so a due run goes before
  // them.
  if ((!scheduled || timeToRun_ > 0) && !startupChecksDone_) {
    startupChecksDone_ = true;
    StartupChecks();
  }
}

void TArchiver::StartupChecks() {
  const TDateTime now = options_.Now();
  if (const TCatalogueEntry* newest = catalogue_.Newest()) {
    const tNoltItem& item = newest->Item;
    // With WaitSeconds of 30 the grace is 32 seconds. A run planned within the grace is about to
    // make the overdue archive anyway.
    const TDateTime grace = (Settings.WaitSeconds + 2) * platform::kOneSecond;
    // TDateTime counts days, so this means the newest entry is more than a day old.
    if (timeToRun_ > grace && now - 1 > item.Created) {
      WarnOnStartup(itOverdueWarning);
    } else if (item.IsLogOnly) {
      WarnOnStartup(itLastRunFailedWarning);
    }
    // This is checked apart from the overdue case, so both balloons may follow each other.
    if (item.Unfinished) WarnOnStartup(itLastRunFailedWarning);
  }
  // The start-up archive is made and the program closes without showing the window.
  if (StartupArchiveRequested) {
    RunArchive(RunComment(RunKind::AtStartup, options_.Now(), locale_, InfoText));
    view_.CloseProgram();
  } else if (Settings.Periods.empty()) {
    view_.ShowMainWindow();
  }
}

void TArchiver::WarnOnStartup(InfoTextIndex warning) {
  SetTrayIcons(TrayIconSet::Attention, true);
  view_.ShowBalloon(InfoText[itAttentionTitle], InfoText[warning], BalloonIcon::Warning, kBalloonSeconds);
}

void TArchiver::SetPaused(bool paused) {
  paused_ = paused;
  if (paused) {
    view_.EnableScheduleTimer(false);
    view_.ShowRemaining(InfoText[itPause]);
    view_.SetCountdownBlinking(true);
    if (!view_.IsMainWindowVisible()) {
      view_.SetTrayHint(InfoText[itArchivingStopped]);
      SetTrayIcons(TrayIconSet::Attention, true);
    }
  } else {
    SetTrayIcons(TrayIconSet::Normal, false);
    view_.SetCountdownBlinking(false);
    view_.EnableScheduleTimer(true);
  }
  // Both pausing and resuming make the next plan start from the wait again.
  waitPending_ = true;
}

std::string TArchiver::ManualRunComment() const {
  return RunComment(RunKind::Manual, options_.Now(), locale_, InfoText);
}

void TArchiver::EndProgram() {
  ending_ = true;
  run_.Abandon();
}

bool TArchiver::RunArchive(const std::string& Comment) {
  // The checks come before anything is disabled, so a refused call changes nothing in the view.
  if (runInProgress_ || ending_) return false;
  runInProgress_ = true;
  view_.EnableScheduleTimer(false);
  view_.SetCountdownBlinking(false);
  SetTrayIcons(TrayIconSet::Normal, true);
  view_.EnableCommand(ArchiverCommand::Run, false);
  view_.EnableCommand(ArchiverCommand::Pause, false);
  extraDelay_ = 0;
  delayed_.reset();
  waitPending_ = false;
  // The timer and the Run and Pause commands are disabled first, so that events handled here
  // cannot start a second run.
  view_.ProcessMessages();
  // The session may have ended while the window worked: a run begun now
  // would not hear it.
  const bool runs = !ending_;
  if (runs) run_.RunArchive(Comment);
  // The flag is reset whether or not the run began, so a later tick can plan again.
  runInProgress_ = false;
  return runs;
}

void TArchiver::AfterRun() {
  view_.EnableScheduleTimer(true);
  RescanCatalogue();
  RefreshSchedule(true);
  // OnArchiveMade runs after the rescan, so the catalogue already lists the new archive.
  if (run_.Outcome() != TRunOutcome::NoArchive && OnArchiveMade) OnArchiveMade();
}

void TArchiver::RescanCatalogue() {
  catalogue_.RescanCatalogue(Settings.ArchiveFolder, options_.Now());
  view_.CatalogueChanged(catalogue_);
  view_.ShowCatalogueTotals(DescribeCatalogueTotals(catalogue_, locale_, InfoText));
}

std::string TArchiver::DeleteQuestion(const tNoltItem& item) const {
  return FormatText(InfoText[itDeleteQuestion], {item.FileName});
}

std::optional<std::string> TArchiver::DeleteArchive(const tNoltItem& item) {
  // The item is a copy taken before the question. If the file was replaced or removed meanwhile,
  // nothing is deleted.
  if (!IsUnchangedOnDisk(item)) return FormatText(RunText[rtArchiveGone], {item.FileName});
  // A deletion may remove the newest entry and so change the last attempt the plan starts from.
  waitPending_ = true;
  const auto failure = DeleteArchiveFiles(item.FileName);
  RescanCatalogue();
  RefreshSchedule(true);
  if (failure) return FormatText(RunText[rtFileNotDeleted], {failure->File, failure->Reason});
  return std::nullopt;
}

void TArchiver::FolderChanged() {
  // A run rescans when it ends, and a hidden window has no list to refresh.
  if (run_.Running() || !view_.IsMainWindowVisible()) return;
  RescanCatalogue();
  RefreshSchedule(true);
}

void TArchiver::MainWindowShown() {
  SetTrayIcons(TrayIconSet::Normal, false);
  RescanCatalogue();
  RefreshSchedule(true);
}

void TArchiver::MainWindowHidden() {
  if (!paused_) return;
  view_.SetTrayHint(InfoText[itArchivingStopped]);
  SetTrayIcons(TrayIconSet::Attention, true);
}

void TArchiver::ShowComment(std::optional<std::size_t> index) {
  // After a rescan an old index may point past the end; the panel is cleared instead.
  if (run_.Running() || !index || *index >= catalogue_.Entries().size()) {
    view_.ShowStatus("", false, StatusImage::None);
    return;
  }
  const TCommentDisplay display = DescribeComment(commentReader_, catalogue_.Entries()[*index].Item);
  view_.ShowStatus(display.Text, false, display.Image);
}

std::optional<TCommentEdit> TArchiver::BeginCommentEdit(const tNoltItem& item) {
  return ::BeginCommentEdit(commentReader_, item, RunText);
}

std::optional<std::string> TArchiver::CommitCommentEdit(const tNoltItem& item, const std::string& comment) {
  // The archive is rewritten through a temporary file, which a run starting
  // meanwhile would take for a leftover: never while a run holds the folder.
  const std::string folder = platform::FolderPart(item.FileName);
  // The lock is held until the return, so it covers the whole commit.
  const platform::TFolderLock lock(folder);
  if (lock.Status() == platform::TFolderLock::State::Busy) return FormatText(RunText[rtFolderBusy], {folder});
  if (!IsUnchangedOnDisk(item)) return FormatText(RunText[rtArchiveGone], {item.FileName});
  return ::CommitCommentEdit(commentReader_, item, comment);
}

void TArchiver::SetTrayIcons(TrayIconSet set, bool cycling) {
  // trayAttention_ feeds DescribeTrayHint on the next refresh.
  trayAttention_ = set == TrayIconSet::Attention;
  view_.SetTrayIcons(set, cycling);
}

TSevenZip& TArchiver::SevenZip() {
  // The 7-Zip engine is made on first use only, so runs that never need it do not create it.
  if (!sevenZip_) sevenZip_ = options_.MakeSevenZip();
  return *sevenZip_;
}
