// The archive's commands of the viewer: testing the archive and extracting
// its entries, through the program's one restore path.
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMenu>
#include <QToolButton>
#include <QTreeView>
#include <set>

#include "ui/translation/MessageBox.h"
#include "runs/FormatText.h"
#include "ui/viewer/EntryListModel.h"
#include "ui/viewer/OverwriteQuestion.h"
#include "ui/viewer/ViewerForm.h"

namespace {

// The entries that failed, as the summary lists them; the rest are counted.
constexpr int kFailuresShown = 10;

}  // namespace

// Runs Test through RunRestoreWork, whose vtTestSummary text gives only the passed and failed
// counts.
void TForm4::TestArchive() {
  RunRestoreWork(vtTesting, vtTestSummary,
                 [](TRestore& archive, const TRestoreEvents& events) { return archive.Test({}, events); });
}

void TForm4::ExtractEntries() {
  // The folder chosen last is offered again, the home folder the first time; a cancelled dialog
  // returns before any work starts.
  const QString chosen = QFileDialog::getExistingDirectory(
      this, Text(vtChooseFolder), lastExtractFolder_.isEmpty() ? QDir::homePath() : lastExtractFolder_);
  if (chosen.isEmpty()) return;
  lastExtractFolder_ = chosen;
  // The lambda takes events by value, so the overwrite question is added to this copy only and not
  // to the events RunRestoreWork built.
  RunRestoreWork(vtExtracting, vtExtractSummary, [this, chosen](TRestore& archive, TRestoreEvents events) {
    events.OnExistingFile = [this](const std::string& path) { return TOverwriteForm(this).Ask(path); };
    return archive.Extract(SelectedEntries(archive), chosen.toStdString(), events);
  });
}

// Only raises the flag that events.StopRequested reports; the work ends when the restore code next
// asks, and SetWorking clears the flag again.
void TForm4::StopWork() {
  stopRequested_ = true;
  acStopWork_->setEnabled(false);
}

// The set drops entries that are reached twice, as when a folder and its parent are both selected,
// and returns the numbers in ascending order.
std::vector<std::size_t> TForm4::SelectedEntries(const TRestore& archive) const {
  std::set<std::size_t> selected;
  const std::vector<TArchiveItem>& items = archive.Items();
  std::vector<std::string> folders;
  for (const QModelIndex& row : listView1_->selectionModel()->selectedRows()) {
    const std::size_t index = entries_->Row(row.row()).ArchiveIndex;
    if (index >= items.size()) continue;
    selected.insert(index);
    // The trailing slash keeps folder "a" from pulling in "ab/x"; only "a/x" and deeper match.
    if (items[index].Kind == TItemKind::Folder) folders.push_back(items[index].Name + "/");
  }
  for (std::size_t index = 0; index < items.size() && !folders.empty(); ++index) {
    for (const std::string& folder : folders) {
      if (items[index].Name.starts_with(folder)) selected.insert(index);
    }
  }
  return {selected.begin(), selected.end()};
}

void TForm4::SetWorking(bool working) {
  working_ = working;
  stopRequested_ = false;
  // Disables the archive menu and the list, so no second command or selection change starts while
  // the restore code pumps messages.
  for (QAction* command : popupMenu2_->actions()) command->setEnabled(!working);
  listView1_->setEnabled(!working);
  acStopWork_->setEnabled(working);
  stopButton_->setVisible(working);
}

void TForm4::RunRestoreWork(ViewerTextIndex progressText, ViewerTextIndex summaryText, const TRestoreWork& work) {
  // Messages are processed during the work, so a second command can arrive here; it is ignored
  // while one runs.
  if (working_) return;
  // The count shown before is put back when the work ends, because the progress text overwrites
  // the panel.
  const QString idle = statusPanel_->text();
  SetWorking(true);
  progress_.Start(false);
  QStringList failures;
  TRestoreEvents events;
  events.ProcessMessages = [] { QCoreApplication::processEvents(); };
  events.StopRequested = [this] { return stopRequested_; };
  events.OnProgress = [&](int percent) {
    progress_.Step(percent);
    statusPanel_->setText(QString::fromStdString(FormatText(ViewerText[progressText], {std::int64_t{percent}})));
  };
  events.OnItem = [&failures](const TItemReport& report) {
    if (report.Outcome == TItemOutcome::Failed) {
      failures << QString::fromStdString(report.Name + ": " + report.Reason);
    }
  };
  std::optional<TRestoreSummary> summary;
  QString failure;
  try {
    // A null archive means the user gave no password, so neither summary nor failure is set.
    const auto archive = OpenForRestore(events.ProcessMessages);
    if (archive) summary = work(*archive, events);
  } catch (const std::exception& error) {
    failure = Text(vtCannotRestore, fileName_, error.what());
  }
  progress_.Finish();
  SetWorking(false);
  statusPanel_->setText(idle);
  if (!summary && failure.isEmpty()) return;  // no password given
  if (!summary) {
    ShowMessageBox(this, QMessageBox::Critical, failure);
    return;
  }
  QString text = QString::fromStdString(
      summaryText == vtTestSummary
          ? FormatText(ViewerText[summaryText], {summary->Passed, summary->Failed})
          : FormatText(ViewerText[summaryText], {summary->Passed, summary->Skipped, summary->Failed}));
  if (summary->Stopped) text = Text(vtStopped) + QLatin1Char('\n') + text;
  if (!failures.isEmpty()) {
    // At most kFailuresShown failures are listed: with 13 failures, 10 are shown and
    // vtMoreFailures reports the other 3.
    text += QStringLiteral("\n\n") + QStringList(failures.mid(0, kFailuresShown)).join(QLatin1Char('\n'));
    if (failures.size() > kFailuresShown) {
      const std::int64_t more = failures.size() - kFailuresShown;
      text += QLatin1Char('\n') + QString::fromStdString(FormatText(ViewerText[vtMoreFailures], {more}));
    }
  }
  // A stopped run warns even when nothing failed.
  const bool clean = summary->Failed == 0 && !summary->Stopped;
  ShowMessageBox(this, clean ? QMessageBox::Information : QMessageBox::Warning, text);
}
