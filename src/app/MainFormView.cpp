// The main window as the archiver's view: it shows what the archiver tells it.
#include <QApplication>
#include <QLabel>
#include <QSignalBlocker>
#include <QSystemTrayIcon>

#include "app/ArchiveList.h"
#include "app/DisplayText.h"
#include "app/InfoPanel.h"
#include "app/MainForm.h"
#include "app/StatusPanels.h"
#include "app/TrayIcon.h"
#include "ui/dialogs/ShutdownConfirmation.h"
#include "ui/update/WebUpdateForm.h"

namespace {

QString FromUtf8(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

void TMainForm::ShowStatus(const std::string& text, bool red, StatusImage image) {
  // Panel 2 now shows a status rather than a comment, so no archive's comment counts as shown.
  commentShownFor_.reset();
  statusPanels_->ShowStatus(SingleLineText(text), red, image);
}

void TMainForm::ShowCatalogueTotals(const TCatalogueTotals& totals) {
  statusPanels_->ShowTotals(FromUtf8(totals.FileCount), FromUtf8(totals.TotalSize));
}

void TMainForm::ShowProgressBar(bool shown) { statusPanels_->ShowProgressBar(shown); }

void TMainForm::SetProgress(int position, int maximum) { statusPanels_->SetProgress(position, maximum); }

void TMainForm::SetTrayIcons(TrayIconSet set, bool cycling) {
  // Only the attention set picks the attention frames; any other set gives the normal ones.
  tray_->SetIconSet(set == TrayIconSet::Attention, cycling);
}

void TMainForm::SetTrayHint(const std::string& hint) { tray_->SetHint(DisplayText(hint)); }

void TMainForm::ShowBalloon(const std::string& title, const std::string& text, BalloonIcon icon, int seconds) {
  // An error balloon gets the critical icon; every other kind gets the warning icon.
  tray_->ShowBalloon(DisplayText(title), DisplayText(text),
                     icon == BalloonIcon::Error ? QSystemTrayIcon::Critical : QSystemTrayIcon::Warning, seconds);
}

void TMainForm::EnableCommand(ArchiverCommand command, bool enabled) {
  // Only the Run case touches more than one action.
  switch (command) {
    case ArchiverCommand::Run:
      commands_.acRun->setEnabled(enabled);
      // A modal window would stall the run under it.
      for (QAction* window : {commands_.acConfig, commands_.acWebUpdate, commands_.acAbout}) {
        window->setEnabled(enabled);
      }
      // The update window may be open already, under the run.
      if (webUpdateForm_) webUpdateForm_->RunActivityChanged();
      break;
    case ArchiverCommand::Pause:
      commands_.acPause->setEnabled(enabled);
      break;
    case ArchiverCommand::Stop:
      commands_.acStop->setEnabled(enabled);
      break;
  }
}

bool TMainForm::IsMainWindowVisible() const { return isVisible(); }

void TMainForm::EnableScheduleTimer(bool enabled) {
  if (enabled) {
    timer1_.start();
  } else {
    timer1_.stop();
  }
}

void TMainForm::SetCountdownBlinking(bool blinking) {
  if (blinking) {
    // The timer starts only when it is not already running, because start() would restart it and
    // put off the next blink.
    if (!blinkTimer_.isActive()) blinkTimer_.start();
  } else {
    blinkTimer_.stop();
    // When blinking stops, the countdown is left visible exactly when times are planned, whatever
    // phase the blink was in.
    infoPanel_->lbElapsed->setVisible(infoPanel_->TimesPlanned());
  }
}

void TMainForm::BlinkTimerTimer() {
  // Each 250 ms tick flips the countdown, so one blink (hidden, then shown) takes 500 ms.
  if (infoPanel_->TimesPlanned()) infoPanel_->lbElapsed->setVisible(infoPanel_->lbElapsed->isHidden());
}

void TMainForm::ShowSpaceFigures(const TSpaceFigures& figures) {
  infoPanel_->lbFree->setText(FromUtf8(figures.Free));
  infoPanel_->lbGranted->setText(FromUtf8(figures.Granted));
  infoPanel_->lbNeeded->setText(FromUtf8(figures.Needed));
}

void TMainForm::ShowDeletionNotice(const TDeletionNotice& notice) {
  // An empty heading keeps the one shown before.
  if (!notice.Heading.empty()) infoPanel_->lbDeleteHeading->setText(FromUtf8(notice.Heading));
  infoPanel_->lbDelete->setText(DisplayText(notice.Text));
  infoPanel_->lbDeleteHeading->setVisible(notice.Visible);
  infoPanel_->lbDelete->setVisible(notice.Visible);
}

void TMainForm::ShowStartTime(const std::string& text) {
  infoPanel_->lbTime->setText(FromUtf8(text));
  // The planned times are shown for any start text except the not-configured text.
  infoPanel_->ShowPlannedTimes(text != archiver_.InfoText[itNotConfigured]);
}

void TMainForm::ShowRemaining(const std::string& text) { infoPanel_->lbElapsed->setText(FromUtf8(text)); }

void TMainForm::CatalogueChanged(const TCatalogue& catalogue) {
  std::vector<TArchiveListRow> rows;
  for (const TCatalogueEntry& entry : catalogue.Entries()) {
    TCatalogueRow row = DescribeCatalogueEntry(entry, locale_, archiver_.InfoText);
    // An archive the user stopped lacks files: it must not pass for a whole one.
    if (entry.Item.Stopped && row.Image == 0) {
      row.Taking = MainText[mtStopped];
      row.Image = 1;
    }
    rows.push_back({FromUtf8(row.Name), FromUtf8(row.Length), FromUtf8(row.Created), FromUtf8(row.Taking),
                    row.Image != 0});
  }
  {
    // The rebuilt list selects an entry by itself, which is not the user's
    // selection: panel 2 keeps the run's outcome rather than that comment.
    const QSignalBlocker quiet(list_);
    // The blocker holds only inside this block, so the list's later signals reach the window
    // again.
    list_->Fill(rows, catalogue.SelectedIndex());
  }
  // The blocked selection signal skipped ListSelectionChanged, so the commands are brought up to
  // date here.
  UpdateArchiveCommands();
  WatchArchiveFolder();
  // A comment beside another archive than its own (the one deleted, say)
  // would be taken for that archive's.
  const tNoltItem* selected = SelectedItem();
  // For example, if a.zip's comment was shown and a.zip was deleted, the selection now names b.zip
  // and its comment is shown. After a status replaced the comment, nothing is shown again.
  if (commentShownFor_ && *commentShownFor_ != (selected != nullptr ? selected->FileName : std::string())) {
    ShowSelectedComment();
  }
}

void TMainForm::ShowMainWindow() { acShowExecute(); }

void TMainForm::CloseProgram() {
  CloseAllowed = true;
  close();
}

bool TMainForm::ConfirmShutdown() {
  TForm3 confirmation(this, ShutdownCountdownTick);
  // Any result but Accepted, closing the box included, counts as no shut-down.
  return confirmation.exec() == QDialog::Accepted;
}

void TMainForm::ProcessMessages() { QApplication::processEvents(); }
