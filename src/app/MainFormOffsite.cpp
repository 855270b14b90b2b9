// The second copy as the window shows it: status panel, progress bar, tray
// and the info panel's count of archives that wait.
#include <QLabel>
#include <QMetaObject>
#include <utility>

#include "app/InfoPanel.h"
#include "app/MainForm.h"
#include "config/SettingsStore.h"
#include "runs/FormatText.h"

void TMainForm::StartOffsiteCopy() {
  const ArchiverSettings& settings = archiver_.Settings;
  // START's copy is made by the command line once the window is gone.
  if (archiver_.StartupArchiveRequested) return;
  const auto destination = offsite::ParseDestination(settings.OffsiteDestination);
  if (!destination) {
    infoPanel_->lbOffsiteWaiting->clear();
    return;
  }
  const offsite::TOffsiteJob job{settings.ArchiveFolder, *destination,
                                 static_cast<std::size_t>(settings.OffsiteKeptCount),
                                 settings.EncryptArchives, settings.TestArchiveAfterRun};
  // The callbacks post to the window's event loop, so progress and the outcome are handled on the
  // window's thread whatever thread reports them.
  const bool started = offsiteCopy_.Start(
      job, archiver_.OffsiteText,
      {[this](const std::string& text, int position, int maximum) {
         QMetaObject::invokeMethod(
             this, [this, text, position, maximum] { ShowOffsiteProgress(text, position, maximum); },
             Qt::QueuedConnection);
       },
       [this](const offsite::TOffsiteOutcome& outcome) {
         QMetaObject::invokeMethod(this, [this, outcome] { OffsiteCopyFinished(outcome); }, Qt::QueuedConnection);
       }});
  // A copy that could not start now is remembered; OffsiteCopyFinished starts it once the current
  // copy ends.
  if (!started) offsiteCopyAgain_ = true;
  // During an archive run the Stop command belongs to that run and is left as it is.
  if (started && !archiver_.Running()) commands_.acStop->setEnabled(true);
}

void TMainForm::ShowOffsiteProgress(const std::string& text, int position, int maximum) {
  // A run's own progress has the panel while it runs.
  if (archiver_.Running()) return;
  ShowStatus(text, false, StatusImage::Working);
  // The tray hint shows the program title while the window is visible and the progress text while
  // it is hidden.
  SetTrayHint(IsMainWindowVisible() ? kProgramTitle : text);
  ShowProgressBar(true);
  SetProgress(position, maximum);
  commands_.acStop->setEnabled(true);
}

void TMainForm::OffsiteCopyFinished(const offsite::TOffsiteOutcome& outcome) {
  ShowOffsiteOutcome(outcome);
  // An archive made while this copy ran was not among those it copied.
  if (std::exchange(offsiteCopyAgain_, false) && !outcome.Failure && !outcome.Busy) {
    StartOffsiteCopy();
    // The START requests that wait are answered when the copy started again ends.
    if (offsiteCopy_.Running()) return;
  }
  startsAwaitingCopy_.AnswerAll(OffsiteFailureLine(outcome));
}

// Returns the busy text, an empty line after success, or the failure text filled in with the
// destination and the reason.
std::string TMainForm::OffsiteFailureLine(const offsite::TOffsiteOutcome& outcome) const {
  const TMessageTable& texts = archiver_.OffsiteText;
  if (outcome.Busy) return texts[otBusy];
  if (!outcome.Failure) return {};
  return FormatText(texts[otFailed], {archiver_.Settings.OffsiteDestination, *outcome.Failure});
}

void TMainForm::ShowOffsiteOutcome(const offsite::TOffsiteOutcome& outcome) {
  const TMessageTable& texts = archiver_.OffsiteText;
  // The waiting count is updated even during a run; zero clears the label.
  infoPanel_->lbOffsiteWaiting->setText(
      outcome.Waiting > 0 ? QString::fromStdString(FormatText(texts[otWaiting], {static_cast<std::int64_t>(outcome.Waiting)}))
                          : QString());
  // The rest of the window stays with the run while one is going.
  if (archiver_.Running()) return;
  ShowProgressBar(false);
  commands_.acStop->setEnabled(false);
  archiver_.RefreshSchedule(false);
  const std::string destination = archiver_.Settings.OffsiteDestination;
  if (outcome.Failure) {
    const std::string text = FormatText(texts[otFailed], {destination, *outcome.Failure});
    // The user's own Stop needs no warning.
    ShowStatus(text, !outcome.Stopped, outcome.Stopped ? StatusImage::None : StatusImage::Error);
    if (outcome.Stopped) return;
    archiver_.SetTrayIcons(TrayIconSet::Attention, true);
    if (!IsMainWindowVisible()) {
      ShowBalloon(archiver_.InfoText[itAttentionTitle], text, BalloonIcon::Warning, kBalloonSeconds);
    }
  } else if (outcome.Copied > 0) {
    ShowStatus(FormatText(texts[otCopied], {destination}), false, StatusImage::Success);
  }
}
