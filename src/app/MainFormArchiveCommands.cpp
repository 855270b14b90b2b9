// The main window's commands on archives: runs, pause, the selected entry.
#include <QApplication>

#include "app/ArchiveList.h"
#include "app/DisplayText.h"
#include "app/MainForm.h"
#include "platform/CaseInsensitive.h"
#include "platform/FileFacts.h"
#include "runs/FormatText.h"
#include "ui/translation/MessageBox.h"

namespace {

constexpr int kScheduleMilliseconds = 1000;
constexpr int kBlinkMilliseconds = 250;
constexpr int kCommentDelayMilliseconds = 500;

}  // namespace

// Sets each timer's interval and routes the timers, the folder watcher, the archive actions and
// the list's signals to their handlers. commentTimer_ is single-shot and start() restarts it, so a
// run of quick selection changes shows one comment 500 ms after the last change.
void TMainForm::ConnectArchiveCommands() {
  timer1_.setInterval(kScheduleMilliseconds);
  connect(&timer1_, &QTimer::timeout, this, &TMainForm::Timer1Timer);
  blinkTimer_.setInterval(kBlinkMilliseconds);
  connect(&blinkTimer_, &QTimer::timeout, this, &TMainForm::BlinkTimerTimer);
  commentTimer_.setSingleShot(true);
  commentTimer_.setInterval(kCommentDelayMilliseconds);
  connect(&commentTimer_, &QTimer::timeout, this, &TMainForm::ShowSelectedComment);
  connect(&folderWatcher_, &QFileSystemWatcher::directoryChanged, this, [this] { archiver_.FolderChanged(); });

  connect(commands_.acRun, &QAction::triggered, this, &TMainForm::acRunExecute);
  connect(commands_.acStop, &QAction::triggered, this, &TMainForm::acStopExecute);
  // The action's checked state after the click becomes the archiver's paused state.
  connect(commands_.acPause, &QAction::triggered, this, [this](bool checked) { archiver_.SetPaused(checked); });
  connect(commands_.acOpen, &QAction::triggered, this, &TMainForm::acOpenExecute);
  connect(commands_.acOpenLog, &QAction::triggered, this, &TMainForm::acOpenLogExecute);
  connect(commands_.acDelete, &QAction::triggered, this, &TMainForm::acDeleteExecute);
  connect(commands_.acComment, &QAction::triggered, this, &TMainForm::acCommentExecute);
  connect(list_, &QTreeWidget::itemSelectionChanged, this, &TMainForm::ListSelectionChanged);
  // A click on the entry that is already selected changes no selection, so the commands are
  // refreshed here as well.
  connect(list_, &QTreeWidget::itemClicked, this, &TMainForm::UpdateArchiveCommands);
  connect(list_, &QTreeWidget::itemDoubleClicked, commands_.acOpen, &QAction::trigger);
}

// Runs after each catalogue change, so a folder that first appears with an archive gets watched
// then. An empty folder setting or a folder already watched adds nothing.
void TMainForm::WatchArchiveFolder() {
  const QString folder = QString::fromStdString(archiver_.Settings.ArchiveFolder);
  // The folder may appear only with the first archive.
  if (!folder.isEmpty() && !folderWatcher_.directories().contains(folder)) folderWatcher_.addPath(folder);
}

// Called each second while the schedule timer runs. Under a modal window the schedule is refreshed
// first, so TimeToRun is current. With periods set and a run due (0 or less), only the tray hint
// changes and the tick is skipped; without periods the tick goes ahead.
void TMainForm::Timer1Timer() {
  // A run started inside a modal window's loop would stall on every box that
  // window opens: a run that is due waits until the window closes.
  if (QApplication::activeModalWidget() != nullptr) {
    archiver_.RefreshSchedule(false);
    if (!archiver_.Settings.Periods.empty() && archiver_.TimeToRun() <= 0) {
      SetTrayHint(archiver_.RunText[rtWaitingForWindow]);
      return;
    }
  }
  archiver_.SchedulerTick();
}

// Returns nullptr when nothing is selected or when the list's index is past the catalogue's end.
// The pointer points into the catalogue, so the handlers below that open a box copy the item
// first.
const tNoltItem* TMainForm::SelectedItem() const {
  const auto index = list_->SelectedIndex();
  if (!index || *index >= archiver_.Catalogue().Entries().size()) return nullptr;
  return &archiver_.Catalogue().Entries()[*index].Item;
}

// Every archive command is off while a run is going or when nothing is selected. For example,
// "b.zip" selected and no run enables Comment with its usual tip; "a.7z" disables Comment and its
// tip says why.
void TMainForm::UpdateArchiveCommands() {
  const tNoltItem* item = SelectedItem();
  const bool enabled = !archiver_.Running() && item != nullptr;
  for (QAction* command : commands_.ArchiveCommands()) command->setEnabled(enabled);
  // Only a ZIP archive's comment can be rewritten in place; a 7z archive's
  // is part of what it was made with, and the tip says so.
  const auto hasExtension = [item](const char* extension) {
    // The extension is compared without regard to case, so "A.ZIP" counts as a ZIP archive.
    return item != nullptr && platform::EqualsIgnoringCase(platform::ExtensionOf(item->FileName), extension);
  };
  const bool sevenZip = hasExtension(".7z");
  QAction& comment = *commands_.acComment;
  comment.setEnabled(enabled && hasExtension(".zip"));
  // The status tip is put back for every other entry, so the 7z tip does not stay on after a ZIP
  // is selected.
  comment.setToolTip(sevenZip ? DisplayText(MainText[mtSevenZipComment]) : comment.statusTip());
}

void TMainForm::ShowSelectedComment() {
  archiver_.ShowComment(list_->SelectedIndex());
  const tNoltItem* item = SelectedItem();
  // Records whose comment panel 2 now shows, or an empty name when nothing is selected;
  // CatalogueChanged compares it with the new selection, and ShowStatus clears it.
  commentShownFor_ = item != nullptr ? item->FileName : std::string();
}

void TMainForm::ListSelectionChanged() {
  UpdateArchiveCommands();
  commentTimer_.start();
}

void TMainForm::acRunExecute() {
  // A run started inside another window's modal loop would wait for that
  // window with every box it opens: that window comes to the front instead.
  if (RaiseOpenWindow()) return;
  // A cancelled question gives no comment and starts no run.
  if (const auto comment = AskComment(this, NewArchiveQuestion())) archiver_.RunArchive(comment->toStdString());
}

TCommentQuestion TMainForm::NewArchiveQuestion() const {
  return {DisplayText(archiver_.InfoText[itNewArchiveCaption]), DisplayText(archiver_.InfoText[itCommentPrompt]),
          QString::fromStdString(archiver_.ManualRunComment()), false};
}

TCommentQuestion TMainForm::CommentQuestion(const tNoltItem& item, const std::string& comment) const {
  return {QString::fromStdString(item.Name), DisplayText(archiver_.InfoText[itCommentPrompt]), DisplayText(comment),
          true};
}

// With no archive run going, Stop goes to the second copy. archiver_.Stop is called in either
// case, and Stop stays off until something enables it again.
void TMainForm::acStopExecute() {
  if (!archiver_.Running()) offsiteCopy_.Stop();
  archiver_.Stop();
  commands_.acStop->setEnabled(false);
}

void TMainForm::acOpenExecute() {
  const tNoltItem* item = SelectedItem();
  if (item == nullptr) return;
  // The working status stays up for as long as OpenViewer takes, and it is cleared once OpenViewer
  // returns.
  ShowStatus(FormatText(archiver_.InfoText[itOpening], {item->FileName}), false, StatusImage::Working);
  OpenViewer(item->FileName);
  ShowStatus("", false, StatusImage::None);
}

void TMainForm::acOpenLogExecute() {
  if (const tNoltItem* item = SelectedItem()) OpenViewer(item->LogName);
}

void TMainForm::acDeleteExecute() {
  const tNoltItem* selected = SelectedItem();
  if (selected == nullptr) return;
  const tNoltItem item = *selected;
  // No is the default button, so pressing Enter keeps the archive.
  const auto answer = ShowMessageBox(this, QMessageBox::Question, DisplayText(archiver_.DeleteQuestion(item)),
                                     QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
  if (answer != QMessageBox::Yes) return;
  // A returned text is the reason the delete failed; no text means the archive was deleted.
  if (const auto failure = archiver_.DeleteArchive(item)) {
    ShowMessageBox(this, QMessageBox::Warning, DisplayText(*failure));
  }
}

void TMainForm::acCommentExecute() {
  const tNoltItem* selected = SelectedItem();
  if (selected == nullptr) return;
  const tNoltItem item = *selected;
  // The edit runs in three steps: begin, ask, commit. When Editable is false, Text holds the
  // message to show. When it is true, Text holds the current comment, which the question shows for
  // editing.
  const auto edit = archiver_.BeginCommentEdit(item);
  if (!edit) return;  // not a ZIP archive
  if (!edit->Editable) {
    ShowMessageBox(this, QMessageBox::Warning, DisplayText(edit->Text));
    return;
  }
  const auto comment = AskComment(this, CommentQuestion(item, edit->Text));
  if (!comment) return;
  // A returned text is the reason the new comment could not be written; in that case the panel
  // keeps what it showed before.
  if (const auto failure = archiver_.CommitCommentEdit(item, comment->toStdString())) {
    ShowMessageBox(this, QMessageBox::Warning, DisplayText(*failure));
    return;
  }
  // Panel 2 shows the comment the archive holds now.
  ShowSelectedComment();
}
