/*
 * Drives a main window through archive runs and the commands around them: manual runs answered
 * through the comment dialog, scheduled runs, pausing, stopping, deleting, recommenting, viewing
 * and the shutdown after a run. Dialogs are answered by callbacks set before the command that
 * opens them, since each modal window runs inside the trigger call. One-millisecond timers sample
 * the commands and status panels while a run keeps the event loop turning. Results are checked in
 * the archive folder with unzip, zipinfo and Python's zipfile, and in the status panels, list,
 * info panel and tray. Tests that set the shutdown command set it back to /bin/true at their end,
 * because the environment outlives each test.
 */
#include <gmock/gmock.h>
#include <cerrno>
#include <cstring>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include "app/ArchiveList.h"
#include "app/InfoPanel.h"
#include "app/MainFormFixture.h"
#include "app/ModalAnswer.h"
#include "app/StatusPanels.h"
#include "app/TrayIcon.h"
#include "platform/FileFacts.h"
#include "runs/PlacedArchive.h"
#include "support/RandomBytes.h"
#include "support/RefusedDeletion.h"
#include "ui/dialogs/CommentDialog.h"
#include "ui/dialogs/ShutdownConfirmation.h"
#include "ui/update/WebUpdateForm.h"
#include "ui/viewer/LogView.h"
#include "ui/viewer/ViewerForm.h"

namespace {

class MainFormRunTest : public MainFormFixture {
 protected:
  // Runs acRun and answers its dialog with a comment; hands over the offered one.
  static QString RunByHand(TMainForm& form, const QString& comment) {
    // Holds "question|prompt|proposed comment" as the dialog showed them. It stays empty if the
    // next dialog is not a TCommentDialog.
    QString offered;
    WhenDialogOpens([&offered, comment](QWidget* dialog) {
      auto* input = qobject_cast<TCommentDialog*>(dialog);
      if (input == nullptr) return;
      offered = input->Question() + "|" + input->Prompt() + "|" + input->Comment();
      // Replaces the proposed comment before accepting, so the archive's comment shows which call
      // made it.
      input->SetComment(comment);
      input->accept();
    });
    // The run starts from inside this trigger once the dialog is accepted.
    form.Commands().acRun->trigger();
    return offered;
  }

  // Two archives made by hand, commented "първи" and "втори", the second the newest.
  std::unique_ptr<TMainForm> FormWithTwoArchives() {
    // One source file is enough: each run makes one archive, Data01.zip and then Data02.zip.
    testsupport::WriteFile(source + "a.txt", "a");
    auto form = MakeForm();
    form->Commands().acShow->trigger();
    RunByHand(*form, QStringLiteral("първи"));
    RunByHand(*form, QStringLiteral("втори"));
    const TDateTime now = platform::Now();
    // Both archives are made within the same moment. Fixed write times give them a definite order,
    // with Data01 older than Data02. Tests that rely on it rescan the catalogue first.
    platform::SetLastWriteTime(archive + "Data01.zip", now - 2);
    platform::SetLastWriteTime(archive + "Data02.zip", now - 1);
    return form;
  }

  std::string ZipComment(const std::string& path) const {
    // Python prints the stored comment followed by a newline, so every expectation on this result
    // ends in "\n".
    return testsupport::RunCommand("python3 -c \"import zipfile,sys; print(zipfile.ZipFile(sys.argv[1]).comment.decode())\" " +
                                   testsupport::ShellQuote(path))
        .output;
  }
};

}  // namespace

TEST_F(MainFormRunTest, ManualRunMakesAnArchiveAndReportsIt) {
  testsupport::WriteFile(source + "a.txt", "first file");
  // A second, larger file makes the run add two files, while the count panel below counts
  // archives: 2 files added, 1 archive listed.
  testsupport::WriteFile(source + "b.txt", std::string(100000, 'b'));
  const auto form = MakeForm();
  form->Commands().acShow->trigger();

  const QString offered = RunByHand(*form, QStringLiteral("по ръка"));
  // The dialog proposes a default comment that begins with the words for a manual archive. Only
  // that start is fixed, so startsWith is used.
  EXPECT_TRUE(offered.startsWith(QStringLiteral("Създаване на нов архив?|Коментар към архива:|Ръчно създаден архив ")))
      << offered.toStdString();
  ASSERT_TRUE(platform::FileExists(archive + "Data01.zip"));
  // unzip -tq exits with 0 only if every entry in the archive tests sound.
  EXPECT_EQ(testsupport::RunCommand("unzip -tq " + testsupport::ShellQuote(archive + "Data01.zip")).exitCode, 0);
  EXPECT_EQ(ZipComment(archive + "Data01.zip"), "по ръка\n");

  const TStatusPanels& status = form->StatusPanels();
  EXPECT_EQ(status.StatusText(), QStringLiteral("В архива са добавени 2 файла"));
  EXPECT_FALSE(status.StatusIsRed());
  EXPECT_TRUE(status.StatusHasImage());
  // The progress bar shows only while a run is going and is hidden again after it.
  EXPECT_TRUE(status.ProgressBar()->isHidden());
  EXPECT_EQ(status.CountText(), QStringLiteral(" Файлове: 1"));
  ASSERT_EQ(form->ListView1().topLevelItemCount(), 1);
  EXPECT_EQ(form->ListView1().topLevelItem(0)->text(0), QStringLiteral("Data01.zip"));
  EXPECT_TRUE(form->Commands().acRun->isEnabled());
  EXPECT_FALSE(form->Commands().acStop->isEnabled());
  // The schedule timer keeps going after a manual run.
  EXPECT_TRUE(form->Timer1().isActive());

  // Half a second after a selection, panel 2 shows the archive's comment.
  form->ListView1().clearSelection();
  // Clearing first makes this a real change of selection, which is what starts the delayed comment
  // display. Two seconds leaves room over the half-second delay.
  form->ListView1().SelectIndex(0);
  EXPECT_TRUE(QTest::qWaitFor([&] { return status.StatusText() == QStringLiteral("по ръка"); }, 2000))
      << status.StatusText().toStdString();

  // Files removed behind the program's back leave the list.
  std::remove((archive + "Data01.zip").c_str());
  // The log goes with the zip. The list must drop the entry by itself, with nothing here calling a
  // rescan.
  std::remove((archive + "Data01.log").c_str());
  EXPECT_TRUE(QTest::qWaitFor([&] { return form->ListView1().topLevelItemCount() == 0; }, 5000));
}

TEST_F(MainFormRunTest, TheOutcomeStaysUntilTheUserSelects) {
  testsupport::WriteFile(source + "a.txt", "a");
  const auto form = MakeForm();
  form->Commands().acShow->trigger();
  RunByHand(*form, QStringLiteral("коментар"));
  // The rebuilt list selects the new archive by itself; that is not the
  // user's selection, so its comment does not replace the outcome.
  QTest::qWait(1000);
  EXPECT_EQ(form->StatusPanels().StatusText(), QStringLiteral("В архива са добавени 1 файла"));
  // The automatic selection still counts for the commands: the comment command is enabled.
  EXPECT_TRUE(form->Commands().acComment->isEnabled());
  form->Archiver().RescanCatalogue();  // as the folder watch does
  QTest::qWait(1000);
  EXPECT_EQ(form->StatusPanels().StatusText(), QStringLiteral("В архива са добавени 1 файла"));
}

TEST_F(MainFormRunTest, ARunWithoutFilesIsReportedInRed) {
  const auto form = MakeForm();
  form->Commands().acShow->trigger();
  // No source file is written, so the run finds nothing to pack.
  RunByHand(*form, QStringLiteral("празен"));
  EXPECT_FALSE(platform::FileExists(archive + "Data01.zip"));
  // The log is written even when no archive is, so the failed run leaves a record.
  EXPECT_TRUE(platform::FileExists(archive + "Data01.log"));
  EXPECT_EQ(form->StatusPanels().StatusText(), QStringLiteral("Не са архивирани никакви файлове!"));
  EXPECT_TRUE(form->StatusPanels().StatusIsRed());
  // The failure raises the tray's attention icons even though the window is shown.
  EXPECT_TRUE(form->Tray().Attention());
  // Showing the window again clears the attention icons but keeps the red text.
  form->Commands().acHide->trigger();
  form->Commands().acShow->trigger();
  EXPECT_FALSE(form->Tray().Attention());
  EXPECT_TRUE(form->StatusPanels().StatusIsRed());
}

TEST_F(MainFormRunTest, ARunWithNothingToArchiveSaysWhichSettingToFill) {
  ArchiverSettings settings;
  settings.ArchiveFolder = archive;
  SaveSettings({settingsFile, folder.Path(), kript}, settings, {}, {}, TAutostartEntry::ForThisProgram(), false);
  const auto form = MakeForm();
  form->Commands().acShow->trigger();
  RunByHand(*form, QStringLiteral("празен"));
  EXPECT_TRUE(form->StatusPanels().StatusIsRed());
  EXPECT_TRUE(form->StatusPanels().StatusText().contains(
      QStringLiteral("Попълнете \"Файлове и папки за архивиране\" или \"Отдалечени файлове\" в Настройки.")))
      << form->StatusPanels().StatusText().toStdString();
}

TEST_F(MainFormRunTest, TheTrayHintFollowsTheIconsTheTrayMenuSets) {
  const auto form = MakeForm();
  form->Commands().acShow->trigger();
  // With no source files the run fails and raises attention even though the window is open.
  RunByHand(*form, QStringLiteral("празен"));  // fails: attention while shown
  ASSERT_TRUE(form->Tray().Attention());
  // Show from the tray menu while the window is up: the normal icons.
  form->Commands().acShow->trigger();
  EXPECT_FALSE(form->Tray().Attention());
  form->Commands().acHide->trigger();
  // A hidden window recomputes its tray hint from the schedule. The hint must not fall back to the
  // error text of the earlier failure.
  form->Archiver().RefreshSchedule(false);
  EXPECT_FALSE(form->Tray().Attention());
  EXPECT_NE(form->Tray().Hint(), QStringLiteral("Грешка при последното архивиране"));
}

TEST_F(MainFormRunTest, ArchiveCommandsFollowTheSelectionAndTheRun) {
  // 30 << 20 is 31457280 bytes. That is large enough for the run to last over several ticks of the
  // 1 ms watch below.
  testsupport::WriteFile(source + "big.bin", std::string(30 << 20, 'x'));
  const auto form = MakeForm();
  const TMainCommands& commands = form->Commands();
  form->Commands().acShow->trigger();
  EXPECT_FALSE(commands.acOpen->isEnabled());
  RunByHand(*form, QStringLiteral("първи"));
  // The rebuilt list selects its newest entry.
  EXPECT_TRUE(commands.acOpen->isEnabled());
  EXPECT_TRUE(commands.acDelete->isEnabled());
  form->ListView1().clearSelection();
  EXPECT_FALSE(commands.acComment->isEnabled());

  // Watch the commands while the second run goes on.
  struct Seen {
    // Each flag becomes true if the matching condition held on any tick during the run. duringRun
    // proves at least one tick fell inside it.
    bool run = false, pause = false, stop = false, openAfterSelecting = false, duringRun = false, windows = false;
  } seen;
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    // Ticks before and after the run are skipped, so only the running state is sampled.
    if (!form->Archiver().Running()) return;
    seen.duringRun = true;
    seen.run |= commands.acRun->isEnabled();
    seen.pause |= commands.acPause->isEnabled();
    seen.stop |= commands.acStop->isEnabled();
    // A modal window would stall the run under it.
    seen.windows |= commands.acConfig->isEnabled() || commands.acWebUpdate->isEnabled() || commands.acAbout->isEnabled() ||
                    form->WebUpdateForm().btnUpdate()->isEnabled();
    // A click in the list during the run.
    TArchiveList& list = form->ListView1();
    // Clicks the first row's centre to try to select during the run. acOpen must stay disabled
    // even so.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.visualItemRect(list.topLevelItem(0)).center());
    seen.openAfterSelecting |= commands.acOpen->isEnabled();
  });
  // Fires only when the event loop turns, which during the run happens only if the run processes
  // events.
  watch.start(1);
  RunByHand(*form, QStringLiteral("втори"));
  watch.stop();
  ASSERT_TRUE(seen.duringRun);
  EXPECT_FALSE(seen.run);
  EXPECT_FALSE(seen.pause);
  EXPECT_TRUE(seen.stop);
  EXPECT_FALSE(seen.openAfterSelecting);
  EXPECT_FALSE(seen.windows);
  // Once the run is over, all the windows it kept shut are available again.
  EXPECT_TRUE(commands.acConfig->isEnabled() && commands.acWebUpdate->isEnabled() && commands.acAbout->isEnabled() &&
              form->WebUpdateForm().btnUpdate()->isEnabled());
  EXPECT_TRUE(platform::FileExists(archive + "Data02.zip"));
}

TEST_F(MainFormRunTest, StopSaysSoAtOnceAndLeavesTheFileBeingPackedOut) {
  testsupport::WriteFile(source + "a.txt", "first");
  // Packing it takes several of the run's reports: the Stop comes inside it.
  testsupport::WriteFile(source + "big.bin", testsupport::RandomBytes(48 << 20));
  const auto form = MakeForm();
  form->Commands().acShow->trigger();
  const TStatusPanels& status = form->StatusPanels();
  QString shownOnStop;
  QTimer stopper;
  QObject::connect(&stopper, &QTimer::timeout, [&] {
    // Stops only once the status shows big.bin is being packed, so the stop lands in the middle of
    // that file.
    if (!form->Commands().acStop->isEnabled() || !status.StatusText().contains(QStringLiteral("(big.bin)"))) return;
    form->Commands().acStop->trigger();
    // Read right after the trigger, the status must already show the stopping text, before the run
    // has wound down.
    shownOnStop = status.StatusText();
  });
  stopper.start(1);
  RunByHand(*form, QStringLiteral("спрян"));
  stopper.stop();
  EXPECT_EQ(shownOnStop, QStringLiteral("Спиране…"));
  ASSERT_TRUE(platform::FileExists(archive + "Data01.zip"));
  EXPECT_EQ(testsupport::RunCommand("unzip -tq " + testsupport::ShellQuote(archive + "Data01.zip")).exitCode, 0);
  // The run did not finish the large file first.
  const std::string listing = testsupport::RunCommand("zipinfo -1 " + testsupport::ShellQuote(archive + "Data01.zip")).output;
  EXPECT_THAT(listing, testing::HasSubstr("a.txt"));
  EXPECT_THAT(listing, testing::Not(testing::HasSubstr("big.bin")));
  // Under 1000 bytes shows that no partial data of the 48 MB file was left in the archive.
  EXPECT_LT(platform::GetFileFacts(archive + "Data01.zip")->size, 1000u);
  // The log entries end in "\r\n", and the skipped file is named by its full source path.
  EXPECT_THAT(testsupport::ReadFile(archive + "Data01.log"),
              testing::HasSubstr(source + "big.bin - Skipping: the run was stopped\r\n"));
  // The list tells it from a whole archive.
  ASSERT_EQ(form->ListView1().topLevelItemCount(), 1);
  // Column 3 holds the archive's comment.
  EXPECT_EQ(form->ListView1().topLevelItem(0)->text(3), QStringLiteral("спрян"));
}

TEST_F(MainFormRunTest, DeleteAsksFirst) {
  testsupport::WriteFile(source + "a.txt", "a");
  const auto form = MakeForm();
  form->Commands().acShow->trigger();
  RunByHand(*form, QStringLiteral("за триене"));
  // The new archive is selected, so acDelete acts on row 0.
  ASSERT_EQ(form->ListView1().SelectedIndex(), std::optional<std::size_t>(0));

  QString question;
  // Answers No and captures the question text, which names the full path of the selected archive.
  PressInNextMessageBox(QMessageBox::No, &question);
  form->Commands().acDelete->trigger();
  EXPECT_EQ(question, QString::fromStdString("Изтриване на архива " + archive + "Data01.zip?"));
  EXPECT_TRUE(platform::FileExists(archive + "Data01.zip"));

  PressInNextMessageBox(QMessageBox::Yes);
  form->Commands().acDelete->trigger();
  EXPECT_FALSE(platform::FileExists(archive + "Data01.zip"));
  // Deleting an archive removes its log too.
  EXPECT_FALSE(platform::FileExists(archive + "Data01.log"));
  EXPECT_EQ(form->ListView1().topLevelItemCount(), 0);
  EXPECT_FALSE(form->Commands().acDelete->isEnabled());
}

TEST_F(MainFormRunTest, AnArchiveThatCannotBeDeletedIsNamedAndStaysListed) {
  testsupport::WriteFile(source + "a.txt", "a");
  const auto form = MakeForm();
  form->Commands().acShow->trigger();
  RunByHand(*form, QStringLiteral("незаличим"));
  QString told;
  {
    // Makes deleting Data01.zip fail with EPERM only while this block lasts, that is, for this one
    // trigger.
    const testsupport::RefusedDeletion refused(archive + "Data01.zip");
    WhenDialogOpens([&](QWidget* dialog) {
      qobject_cast<QMessageBox*>(dialog)->button(QMessageBox::Yes)->click();
      // Set inside the Yes callback because the error box opens only after the question has been
      // answered.
      PressInNextMessageBox(QMessageBox::Ok, &told);
    });
    form->Commands().acDelete->trigger();
  }
  EXPECT_EQ(told, QString::fromStdString("Файлът " + archive + "Data01.zip не може да бъде изтрит: " +
                                         std::strerror(EPERM)));
  // After the failed delete, the log is kept along with the list entry.
  EXPECT_TRUE(platform::FileExists(archive + "Data01.log"));
  EXPECT_EQ(form->ListView1().topLevelItemCount(), 1);
}

TEST_F(MainFormRunTest, DeleteActsOnTheArchiveNamedInItsQuestion) {
  const TDateTime now = platform::Now();
  // The list orders archives oldest first, so Data01 is row 0 and Data02 row 1.
  PlaceArchive(archive + "Data01.zip", now - 2);
  PlaceArchive(archive + "Data02.zip", now - 1);
  const auto form = MakeForm();
  form->Commands().acShow->trigger();
  ASSERT_EQ(form->ListView1().SelectedIndex(), std::optional<std::size_t>(1));  // Data02, the newest

  // While the question is open the list is rebuilt with an older archive
  // that another copy made: Data02 moves one row down.
  WhenDialogOpens([&](QWidget* dialog) {
    // Data03 is older than both, so after the rescan the rows are Data03, Data01, Data02. A delete
    // going by the old row 1 would hit Data01.
    PlaceArchive(archive + "Data03.zip", now - 3);
    form->Archiver().RescanCatalogue();
    qobject_cast<QMessageBox*>(dialog)->button(QMessageBox::Yes)->click();
  });
  form->Commands().acDelete->trigger();
  EXPECT_FALSE(platform::FileExists(archive + "Data02.zip"));
  EXPECT_TRUE(platform::FileExists(archive + "Data01.zip"));
  EXPECT_TRUE(platform::FileExists(archive + "Data03.zip"));

  // The archive asked about is gone by the answer: nothing else is deleted.
  form->ListView1().SelectIndex(1);  // Data01
  QString told;
  WhenDialogOpens([&](QWidget* dialog) {
    // Gone before the answer. After the rescan Data01 is no longer at row 1, and Data03 sits at
    // row 0, where a delete by position could land.
    DeleteArchiveFiles(archive + "Data01.zip");
    form->Archiver().RescanCatalogue();
    qobject_cast<QMessageBox*>(dialog)->button(QMessageBox::Yes)->click();
    PressInNextMessageBox(QMessageBox::Ok, &told);
  });
  form->Commands().acDelete->trigger();
  // The question is answered by naming the missing archive, and nothing else is deleted.
  EXPECT_EQ(told, QString::fromStdString("Архивът " + archive + "Data01.zip вече не съществува."));
  EXPECT_TRUE(platform::FileExists(archive + "Data03.zip"));
}

TEST_F(MainFormRunTest, ACommentGoesToTheArchiveNamedInItsBox) {
  const auto form = FormWithTwoArchives();
  const TDateTime now = platform::Now();
  // Picks up the write times set in FormWithTwoArchives, so Data02 is the newest and is selected.
  form->Archiver().RescanCatalogue();  // Data02 is the newest and selected

  WhenDialogOpens([&](QWidget* dialog) {
    PlaceArchive(archive + "Data03.zip", now - 3);
    // Moves Data02 to row 2 while the box is open. The comment must still reach the file the box
    // names.
    form->Archiver().RescanCatalogue();
    auto* input = qobject_cast<TCommentDialog*>(dialog);
    EXPECT_EQ(input->Question(), QStringLiteral("Data02.zip"));
    input->SetComment(QStringLiteral("нов"));
    input->accept();
  });
  form->Commands().acComment->trigger();
  EXPECT_EQ(ZipComment(archive + "Data02.zip"), "нов\n");
  // Data01, now at the row Data02 held when the box opened, keeps its first comment.
  EXPECT_EQ(ZipComment(archive + "Data01.zip"), "първи\n");
}

TEST_F(MainFormRunTest, AChangedCommentShowsInPanelTwoAtOnce) {
  testsupport::WriteFile(source + "a.txt", "a");
  const auto form = MakeForm();
  form->Commands().acShow->trigger();
  RunByHand(*form, QStringLiteral("стар"));
  // Shows the comment at once instead of waiting out the half-second selection delay.
  form->Archiver().ShowComment(form->ListView1().SelectedIndex());
  ASSERT_EQ(form->StatusPanels().StatusText(), QStringLiteral("стар"));
  WhenDialogOpens([](QWidget* dialog) {
    auto* input = qobject_cast<TCommentDialog*>(dialog);
    input->SetComment(QStringLiteral("нов"));
    input->accept();
  });
  form->Commands().acComment->trigger();
  // Read right after the trigger, with no wait: the new comment replaces the old one in panel 2
  // immediately.
  EXPECT_EQ(form->StatusPanels().StatusText(), QStringLiteral("нов"));
}

TEST_F(MainFormRunTest, PanelTwoShowsTheCommentOfTheArchiveSelectedAfterADeletion) {
  const auto form = FormWithTwoArchives();
  form->Archiver().RescanCatalogue();
  const TStatusPanels& status = form->StatusPanels();
  form->ListView1().clearSelection();
  // Row 1 is Data02, the newest.
  form->ListView1().SelectIndex(1);
  ASSERT_TRUE(QTest::qWaitFor([&] { return status.StatusText() == QStringLiteral("втори"); }, 2000));
  PressInNextMessageBox(QMessageBox::Yes);
  form->Commands().acDelete->trigger();
  ASSERT_FALSE(platform::FileExists(archive + "Data02.zip"));
  // After deleting row 1 of two, the selection moves to the remaining row 0, which is Data01.
  ASSERT_EQ(form->ListView1().SelectedIndex(), std::optional<std::size_t>(0));
  // Checked without waiting: the comment of the newly selected archive appears at once.
  EXPECT_EQ(status.StatusText(), QStringLiteral("първи"));
}

TEST_F(MainFormRunTest, ASevenZipArchivesCommentCannotBeChangedAndItsTipSaysWhy) {
  testsupport::WriteFile(source + "a.txt", "a");
  Configure([](ArchiverSettings& settings) { settings.ArchiverType = kArchiverSevenZip; });
  const auto form = MakeForm();
  form->Commands().acShow->trigger();
  RunByHand(*form, QStringLiteral("седем"));
  ASSERT_TRUE(platform::FileExists(archive + "Data01.7z"));
  ASSERT_EQ(form->ListView1().SelectedIndex(), std::optional<std::size_t>(0));
  const QAction& comment = *form->Commands().acComment;
  EXPECT_TRUE(form->Commands().acOpen->isEnabled());
  EXPECT_FALSE(comment.isEnabled());
  // The tooltip gives the reason while a 7z archive is selected. With no selection it goes back to
  // the ordinary description.
  EXPECT_EQ(comment.toolTip(),
            QStringLiteral("Коментарът на 7z архив се записва при създаването му и не може да бъде сменян."));
  form->ListView1().clearSelection();
  EXPECT_EQ(comment.toolTip(), QStringLiteral("Смяна коментара на архива"));
}

TEST_F(MainFormRunTest, PauseStopsTheScheduleUntilResumed) {
  // Periods are fractions of a day: 2/24 to 6/24 is 02:00 to 06:00.
  Configure([](ArchiverSettings& settings) { settings.Periods = {{2.0 / 24, 6.0 / 24}}; });
  const auto form = MakeForm();
  const TMainCommands& commands = form->Commands();
  EXPECT_TRUE(form->Timer1().isActive());

  // Pausing works from the tray menu without showing the window.
  commands.acPause->trigger();  // while the window is hidden
  EXPECT_TRUE(commands.acPause->isChecked());
  // The schedule timer stops while paused, so no run can fall due.
  EXPECT_FALSE(form->Timer1().isActive());
  EXPECT_EQ(form->InfoPanel().lbElapsed->text(), QStringLiteral("пауза"));
  EXPECT_EQ(form->Tray().Hint(), QStringLiteral("Архивирането е спряно!"));
  EXPECT_TRUE(form->Tray().Attention());
  EXPECT_TRUE(form->Tray().Cycling());
  QTest::qWait(600);  // the paused countdown blinks
  // Two samples 250 ms apart must differ, which shows the label blinks rather than staying hidden.
  const bool blinkedOnce = form->InfoPanel().lbElapsed->isHidden();
  QTest::qWait(250);
  EXPECT_NE(form->InfoPanel().lbElapsed->isHidden(), blinkedOnce);

  commands.acPause->trigger();
  EXPECT_FALSE(commands.acPause->isChecked());
  EXPECT_TRUE(form->Timer1().isActive());
  EXPECT_FALSE(form->Tray().Attention());
  EXPECT_FALSE(form->Tray().Cycling());
  // Resuming restarts the timer and leaves the countdown label visible.
  EXPECT_FALSE(form->InfoPanel().lbElapsed->isHidden());
}

TEST_F(MainFormRunTest, InfoPanelAndTrayHintShowTheSchedule) {
  // Set on the context before the form is made, so the form reads it. 100 << 20 is 104857600
  // bytes, shown as "100.0 MB", so a MB here is 2^20 bytes.
  context.ArchiverOptions.FreeBytes = [](const std::string&) { return std::optional<std::int64_t>(100 << 20); };
  Configure([](ArchiverSettings& settings) {
    // An allowance of 0 shows as the word for everything, and no deletion is planned.
    settings.SpaceAllowanceMB = 0;
    settings.Periods = {{0, 1.0 / 86400}};  // a window at midnight, never now
  });
  const auto form = MakeForm();
  const TInfoPanel& panel = form->InfoPanel();
  EXPECT_EQ(panel.lbFree->text(), QStringLiteral("100.0 MB"));
  EXPECT_EQ(panel.lbGranted->text(), QStringLiteral("всичко"));
  EXPECT_EQ(panel.lbNeeded->text(), QStringLiteral("0.0 MB"));
  EXPECT_TRUE(panel.lbDelete->isHidden());
  EXPECT_NE(panel.lbTime->text(), QStringLiteral("-"));
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d$")).match(panel.lbElapsed->text()).hasMatch())
      << panel.lbElapsed->text().toStdString();

  // Hidden: the countdown, with the last archive once there is one.
  QTest::qWait(1100);
  EXPECT_TRUE(form->Tray().Hint().startsWith(QStringLiteral("Архивиране след: "))) << form->Tray().Hint().toStdString();
  testsupport::WriteFile(source + "a.txt", "a");
  form->Archiver().RunArchive("test");
  QTest::qWait(1100);
  // After a run the hint has two lines: the last archive first, then the countdown.
  const QStringList lines = form->Tray().Hint().split('\n');
  ASSERT_EQ(lines.size(), 2) << form->Tray().Hint().toStdString();
  EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Последен архив: ")));
  EXPECT_TRUE(lines[1].startsWith(QStringLiteral("Архивиране след: ")));
  // Shown: the program's name.
  form->Commands().acShow->trigger();
  EXPECT_EQ(form->Tray().Hint(), QStringLiteral("Nolt 2"));
}

TEST_F(MainFormRunTest, ARegularRunWithShutdownCheckedCountsDownAndSwitchesOff) {
  const std::string shutdownLog = folder / "shutdown.log";
  // The shutdown command runs through a shell and here only appends "off" to a log, so the test
  // can see that it ran and how often.
  setenv("NOLT2_SHUTDOWN_COMMAND", ("echo off >> " + testsupport::ShellQuote(shutdownLog)).c_str(), 1);
  testsupport::WriteFile(source + "a.txt", "a");
  // A window over the whole day with no wait: the run is due at the first tick.
  Configure([](ArchiverSettings& settings) {
    // 86399/86400 of a day ends at 23:59:59, so the window covers the whole day. With no wait, the
    // run starts on the first tick.
    settings.Periods = {{0, 86399.0 / 86400}};
    settings.WaitSeconds = 0;
  });
  const auto form = MakeForm();
  // One millisecond per countdown step makes the countdown end within the test's time limit.
  form->ShutdownCountdownTick = std::chrono::milliseconds(1);
  // Trigger toggles the shutdown switch on, as the menu would.
  form->Commands().acShutDown->trigger();

  int countdownTicks = -1;
  WhenDialogOpens([&countdownTicks](QWidget* dialog) {
    // Leave it alone, and note how far it counted when it closed by itself.
    auto* countdown = qobject_cast<TForm3*>(dialog);
    if (countdown == nullptr) return;
    // The ticks are read on finished, because the dialog is deleted or reused afterwards outside
    // this callback.
    QObject::connect(countdown, &QDialog::finished, [&countdownTicks, countdown] { countdownTicks = countdown->Ticks(); });
  });
  ASSERT_TRUE(QTest::qWaitFor([&] { return platform::FileExists(shutdownLog); }, 10000));
  EXPECT_TRUE(platform::FileExists(archive + "Data01.zip"));
  // The countdown ran all 61 steps unanswered before closing itself.
  EXPECT_EQ(countdownTicks, 61);
  EXPECT_EQ(testsupport::ReadFile(shutdownLog), "off\n");
  // Closing is allowed and the window hidden, so the program can end along with the system.
  EXPECT_TRUE(form->CloseAllowed);
  EXPECT_TRUE(form->isHidden());
  setenv("NOLT2_SHUTDOWN_COMMAND", "/bin/true", 1);
}

TEST_F(MainFormRunTest, ARefusedShutdownLeavesTheProgramRunningAndSaysSo) {
  // Exit status 1 stands for the system refusing to switch off.
  setenv("NOLT2_SHUTDOWN_COMMAND", "exit 1", 1);  // as systemctl when polkit says no
  testsupport::WriteFile(source + "a.txt", "a");
  Configure([](ArchiverSettings& settings) {
    settings.Periods = {{0, 86399.0 / 86400}};
    settings.WaitSeconds = 0;
  });
  const auto form = MakeForm();
  form->Commands().acShow->trigger();
  // setChecked sets the switch on without relying on trigger's toggle.
  form->Commands().acShutDown->setChecked(true);
  WhenDialogOpens([](QWidget* dialog) {
    // OK skips the countdown and goes straight to the shutdown command.
    if (auto* countdown = qobject_cast<TForm3*>(dialog)) countdown->OkButton()->click();
  });
  // Waits for the refusal to appear in the status, since the run and the shutdown happen on later
  // ticks.
  ASSERT_TRUE(QTest::qWaitFor([&] { return form->StatusPanels().StatusText().startsWith(QStringLiteral("Системата")); },
                              10000));
  EXPECT_TRUE(platform::FileExists(archive + "Data01.zip"));
  EXPECT_EQ(form->StatusPanels().StatusText(),
            QStringLiteral("Системата не разреши изключването на компютъра. Програмата продължава да създава архиви."));
  EXPECT_TRUE(form->StatusPanels().StatusIsRed());
  EXPECT_FALSE(form->CloseAllowed);
  EXPECT_TRUE(form->isVisible());
  EXPECT_TRUE(form->Timer1().isActive());
  // The switch is saved in the store, so leaving it on would switch off on runs in later tests.
  form->Commands().acShutDown->setChecked(false);  // the switch is stored for the next tests' windows
  setenv("NOLT2_SHUTDOWN_COMMAND", "/bin/true", 1);
}

// A run due while a modal window is open would stall on every box that
// window opens: it waits until the window closes, and the tray says so.
TEST_F(MainFormRunTest, ARunDueWhileAModalWindowIsOpenWaitsForIt) {
  testsupport::WriteFile(source + "a.txt", "a");
  Configure([](ArchiverSettings& settings) {
    settings.Periods = {{0, 86399.0 / 86400}};
    settings.WaitSeconds = 0;
  });
  const auto form = MakeForm();
  QString hintWhileOpen;
  bool madeWhileOpen = true;
  WhenDialogOpens([&](QWidget* dialog) {
    // The wait turns the event loop, so the schedule timer ticks while the About window stays
    // open.
    QTest::qWait(2500);  // two ticks at least, each finding the run due
    hintWhileOpen = form->Tray().Hint();
    // No log yet means the run did not even start while the window was open.
    madeWhileOpen = platform::FileExists(archive + "Data01.log");
    // Closing the window lets the waiting run go ahead, checked for within ten seconds below.
    qobject_cast<QDialog*>(dialog)->reject();
  });
  form->Commands().acAbout->trigger();
  EXPECT_FALSE(madeWhileOpen);
  EXPECT_EQ(hintWhileOpen, QStringLiteral("Архивът ще бъде създаден, щом затворите отворения прозорец на програмата."));
  EXPECT_TRUE(QTest::qWaitFor([&] { return platform::FileExists(archive + "Data01.zip"); }, 10000));
}

TEST_F(MainFormRunTest, AStartHandedOverWhileAModalWindowIsOpenIsRefused) {
  testsupport::WriteFile(source + "a.txt", "a");
  const auto form = MakeForm();
  bool madeWhileOpen = true;
  WhenDialogOpens([&](QWidget* dialog) {
    // A handed-over start while About is open is turned away, not queued: no log appears.
    form->OnStartHandedOver(nullptr);
    madeWhileOpen = platform::FileExists(archive + "Data01.log");
    qobject_cast<QDialog*>(dialog)->reject();
  });
  form->Commands().acAbout->trigger();
  EXPECT_FALSE(madeWhileOpen);
  // With no modal window, the same call runs the archive before returning, so the file is there
  // without waiting.
  form->OnStartHandedOver(nullptr);
  EXPECT_TRUE(platform::FileExists(archive + "Data01.zip"));
}

TEST_F(MainFormRunTest, AManualRunNeverSwitchesOff) {
  const std::string shutdownLog = folder / "shutdown.log";
  setenv("NOLT2_SHUTDOWN_COMMAND", ("echo off >> " + testsupport::ShellQuote(shutdownLog)).c_str(), 1);
  testsupport::WriteFile(source + "a.txt", "a");
  const auto form = MakeForm();
  // The switch is on, yet a manual run must leave it unused.
  form->Commands().acShutDown->trigger();
  RunByHand(*form, QStringLiteral("ръчен"));
  // Gives any queued shutdown time to run before checking that it did not.
  QTest::qWait(300);
  EXPECT_TRUE(platform::FileExists(archive + "Data01.zip"));
  EXPECT_FALSE(platform::FileExists(shutdownLog));
  EXPECT_FALSE(form->CloseAllowed);
  setenv("NOLT2_SHUTDOWN_COMMAND", "/bin/true", 1);
}

TEST_F(MainFormRunTest, OpenAndOpenLogShowTheSelectedArchiveAndItsLogInTheViewer) {
  testsupport::WriteFile(source + "a.txt", "alpha");
  const auto form = MakeForm();
  form->Commands().acShow->trigger();
  RunByHand(*form, QStringLiteral("ръчен"));
  ASSERT_TRUE(form->Commands().acOpen->isEnabled());

  // What the viewer showed, and panel 2 of the main window meanwhile.
  const auto watchViewer = [&form](QString& shown) {
    WhenDialogOpens([&form, &shown](QWidget* dialog) {
      auto* viewer = qobject_cast<TForm4*>(dialog);
      if (viewer == nullptr) return;
      const QWidget& view = viewer->RichEdit1()->isVisible() ? static_cast<QWidget&>(*viewer->RichEdit1())
                                                             : static_cast<QWidget&>(*viewer->ListView1());
      // Panel 2 of the main window is read while the viewer is still open, to catch the text shown
      // during opening.
      shown = viewer->windowTitle() + "|" + view.objectName() + "|" + viewer->StatusText() + "|" +
              form->StatusPanels().StatusText();
      viewer->reject();
    });
  };
  QString shown;
  watchViewer(shown);
  form->Commands().acOpen->trigger();
  const QString zip = QString::fromStdString(archive + "Data01.zip");
  // The title joins the path and the comment. The viewer counts the archive's files, while panel 2
  // shows the opening message.
  EXPECT_EQ(shown, zip + " - ръчен|ListView1| 1 файла|Отваряне на " + zip + " ...");
  // The opening message is cleared and the progress bar hidden once the viewer closes.
  EXPECT_EQ(form->StatusPanels().StatusText(), QString());
  EXPECT_TRUE(form->StatusPanels().ProgressBar()->isHidden());

  watchViewer(shown);
  form->Commands().acOpenLog->trigger();
  // A log has no count in the viewer's status, and panel 2 shows nothing while it is open.
  EXPECT_EQ(shown, QString::fromStdString(archive + "Data01.log") + "|RichEdit1||");
}
