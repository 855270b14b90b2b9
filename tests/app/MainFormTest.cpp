/*
 * Tests the main window as a user meets it. Covered are its commands' images, shortcuts and
 * states, and the order of actions in the toolbar, menus and tray menu. Further tests cover
 * toolbar text modes, the tray icon, the elided status label, the info panel, and how closing,
 * exit, session end and a second copy behave. Modal windows are answered by helpers armed before
 * the triggering call.
 */
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QProgressBar>
#include <QMenu>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include "app/ArchiveList.h"
#include "app/ElidedStatusLabel.h"
#include "app/InfoPanel.h"
#include "app/MainFormFixture.h"
#include "app/ModalAnswer.h"
#include "app/StatusPanels.h"
#include "app/TrayIcon.h"
#include "config/FolderDefaults.h"
#include "platform/FileFacts.h"
#include "ui/dialogs/CommentDialog.h"
#include "ui/update/WebUpdateForm.h"

namespace {

using MainFormTest = MainFormFixture;

// Separators become "-", so the expected lists also show where each separator falls.
QStringList Names(const QList<QAction*>& actions) {
  QStringList names;
  for (const QAction* action : actions) names << (action->isSeparator() ? QStringLiteral("-") : action->objectName());
  return names;
}

// The cast assumes the toolbar made a QToolButton for the action, which holds for plain actions.
Qt::ToolButtonStyle ButtonStyle(QToolBar& toolbar, QAction* item) {
  return qobject_cast<QToolButton*>(toolbar.widgetForAction(item))->toolButtonStyle();
}

}  // namespace

TEST_F(MainFormTest, CommandsStartWithTheirImagesShortcutsAndStates) {
  const auto form = MakeForm();
  const TMainCommands& commands = form->Commands();
  EXPECT_EQ(form->windowTitle(), QStringLiteral("Corvalen Nolt 2"));
  const QList<QAction*> withoutImage = {commands.acToolbarTextAll, commands.acToolbarTextSel,
                                        commands.acToolbarTextNone};
  const QList<QAction*> disabledAtStart = {commands.acStop, commands.acOpen, commands.acComment, commands.acOpenLog,
                                           commands.acDelete};
  for (QAction* command : commands.All()) {
    SCOPED_TRACE(command->objectName().toStdString());
    // The image is drawn from the compiled-in resources, so a missing file shows here.
    EXPECT_EQ(command->icon().pixmap(16, 16).isNull(), withoutImage.contains(command));
    // Only the five commands that need a chosen archive or a run in progress start disabled.
    EXPECT_EQ(command->isEnabled(), !disabledAtStart.contains(command));
  }
  EXPECT_EQ(commands.acRun->text(), QStringLiteral("Нов архив"));
  EXPECT_EQ(commands.acShutDown->toolTip(),
            QStringLiteral("Изключване на компютъра след създаване на редовния архив"));
  EXPECT_EQ(commands.acOpen->shortcut(), QKeySequence(Qt::Key_Return));
  EXPECT_EQ(commands.acDelete->shortcut(), QKeySequence(Qt::Key_Delete));
  for (QAction* toggled : {commands.acPause, commands.acShutDown, commands.acInfo}) {
    EXPECT_TRUE(toggled->isCheckable()) << toggled->objectName().toStdString();
  }
  commands.acShutDown->trigger();
  EXPECT_TRUE(commands.acShutDown->isChecked());
  // Choosing one text mode unchecks the selected-mode command, so the three modes act as one
  // exclusive group.
  commands.acToolbarTextNone->trigger();
  EXPECT_FALSE(commands.acToolbarTextSel->isChecked());
}

TEST_F(MainFormTest, MenusHoldTheirCommandsInOrder) {
  const auto form = MakeForm();
  EXPECT_EQ(Names(form->Toolbar1().actions()),
            QStringList({"acRun", "acPause", "acStop", "-", "acOpen", "acComment", "acOpenLog", "acDelete", "-",
                         "acInfo", "acShutDown", "acConfig", "-", "acWebUpdate", "acAbout", "-", "acExit"}));
  EXPECT_EQ(Names(form->ListMenu().actions()),
            QStringList({"acOpen", "acComment", "acOpenLog", "acOpenFolder", "-", "acDelete"}));
  EXPECT_EQ(Names(form->Tray().Menu()->actions()),
            QStringList({"acRun", "acPause", "acStop", "-", "acConfig", "-", "acShow", "acHide", "-", "acExit"}));
  // The menu bar: every command the window has, from the keyboard too.
  QStringList bar;
  // Each entry is written as its caption, mnemonic ampersand included, then its actions, so one
  // list compares the whole menu bar.
  for (QAction* menu : form->menuBar()->actions()) {
    bar << menu->text() + ":" + Names(menu->menu()->actions()).join(QLatin1Char(' '));
  }
  EXPECT_EQ(bar, QStringList({"&Архив:acRun acPause acStop - acOpen acComment acOpenLog acOpenFolder - acDelete - acHide "
                              "acExit",
                              "&Изглед:acInfo - acToolbarTextAll acToolbarTextSel acToolbarTextNone",
                              "&Настройки:acConfig acShutDown", "&Помощ:acWebUpdate acAbout"}));
}

TEST_F(MainFormTest, TheKeyboardReachesTheCommandsByTheirDesktopKeys) {
  const auto form = MakeForm();
  const TMainCommands& commands = form->Commands();
  EXPECT_EQ(commands.acRun->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_N));
  EXPECT_EQ(commands.acConfig->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Comma));
  EXPECT_EQ(commands.acHide->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_W));
  EXPECT_EQ(commands.acExit->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
  form->Commands().acShow->trigger();
  // Key clicks reach the window's shortcuts only once it is the active window.
  ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
  QString opened;
  // Ctrl+N opens the new-archive question. Rejecting it means no archive is made.
  WhenDialogOpens([&opened](QWidget* dialog) {
    auto* comment = qobject_cast<TCommentDialog*>(dialog);
    if (comment == nullptr) return;
    opened = comment->Question();
    comment->reject();
  });
  QTest::keyClick(form.get(), Qt::Key_N, Qt::ControlModifier);
  EXPECT_EQ(opened, QStringLiteral("Създаване на нов архив?"));
  // The controls that show no caption have a name a screen reader says.
  EXPECT_EQ(form->ListView1().accessibleName(), QStringLiteral("Архиви"));
  EXPECT_FALSE(form->StatusPanels().ProgressBar()->accessibleName().isEmpty());
  // The question took the focus, so the window is made active again before the next key.
  form->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
  QTest::keyClick(form.get(), Qt::Key_W, Qt::ControlModifier);
  EXPECT_TRUE(form->isHidden());
}

TEST_F(MainFormTest, ToolbarTextModesChangeCaptionsAndButtons) {
  const auto form = MakeForm();
  const TMainCommands& commands = form->Commands();
  QToolBar& toolbar = form->Toolbar1();
  EXPECT_TRUE(commands.acToolbarTextSel->isChecked());  // mode 1 unless stored otherwise

  // In the all-captions mode every button shows its text under the image, and the comment caption
  // breaks into two lines.
  commands.acToolbarTextAll->trigger();
  for (QAction* item : {commands.acRun, commands.acStop, commands.acComment}) {
    EXPECT_EQ(ButtonStyle(toolbar, item), Qt::ToolButtonTextUnderIcon) << item->objectName().toStdString();
  }
  EXPECT_EQ(commands.acComment->iconText(), QStringLiteral("Смяна\nкоментар..."));
  EXPECT_EQ(commands.acRun->iconText(), QStringLiteral("Нов архив"));

  // In the selected mode only chosen commands show text beside the image; the comment button shows
  // its image alone, with a one-line caption.
  commands.acToolbarTextSel->trigger();
  EXPECT_EQ(commands.acComment->iconText(), QStringLiteral("Смяна коментар..."));
  for (QAction* item : {commands.acRun, commands.acInfo, commands.acShutDown, commands.acConfig}) {
    EXPECT_EQ(ButtonStyle(toolbar, item), Qt::ToolButtonTextBesideIcon) << item->objectName().toStdString();
  }
  EXPECT_EQ(ButtonStyle(toolbar, commands.acComment), Qt::ToolButtonIconOnly);

  commands.acToolbarTextNone->trigger();
  for (QAction* item : {commands.acRun, commands.acComment}) {
    EXPECT_EQ(ButtonStyle(toolbar, item), Qt::ToolButtonIconOnly) << item->objectName().toStdString();
  }
}

TEST_F(MainFormTest, TrayDefaultItemAndClicksFollowTheWindow) {
  const auto form = MakeForm();
  TTrayIcon& tray = form->Tray();
  const TMainCommands& commands = form->Commands();
  // The form starts hidden in the tray, so the tray's default action is to show it.
  EXPECT_TRUE(form->isHidden());
  EXPECT_EQ(tray.Menu()->defaultAction(), commands.acShow);
  EXPECT_EQ(tray.Hint(), QStringLiteral("Nolt 2"));

  // Turns on the cycling attention set, so the next click can be seen to clear it.
  tray.SetIconSet(true, true);
  // Each click toggles the window, and the default action swaps between show and hide to match.
  emit tray.Clicked();
  EXPECT_TRUE(form->isVisible());
  EXPECT_EQ(tray.Menu()->defaultAction(), commands.acHide);
  // Showing the window clears the attention icons.
  EXPECT_FALSE(tray.Attention());
  EXPECT_FALSE(tray.Cycling());

  emit tray.Clicked();
  EXPECT_TRUE(form->isHidden());
  EXPECT_EQ(tray.Menu()->defaultAction(), commands.acShow);
  emit tray.BalloonClicked();
  EXPECT_TRUE(form->isVisible());
  commands.acHide->trigger();
  EXPECT_TRUE(form->isHidden());
}

TEST_F(MainFormTest, ATrayClickWhileADialogIsOpenBringsItForward) {
  const auto form = MakeForm();
  // The window is hidden first, so the click inside the dialog has to show it.
  form->Commands().acHide->trigger();
  bool shown = false;
  // Runs inside the About dialog's event loop while the dialog is open.
  WhenDialogOpens([&](QWidget* dialog) {
    emit form->Tray().Clicked();
    shown = form->isVisible() && dialog->isVisible() && QTest::qWaitForWindowActive(dialog);
    // A second click neither hides the window under the dialog.
    emit form->Tray().Clicked();
    shown = shown && form->isVisible() && dialog->isVisible();
    qobject_cast<QDialog*>(dialog)->reject();
  });
  form->Commands().acAbout->trigger();
  EXPECT_TRUE(shown);
}

TEST_F(MainFormTest, ALongStatusIsCutAtThePanelAndReadWholeOnHoverAndClick) {
  const auto form = MakeForm();
  form->Commands().acShow->trigger();
  form->resize(600, 400);
  // A path of over 200 characters cannot fit a 600-pixel-wide window, which forces elision.
  const std::string missing = "/media/u/backup/" + std::string(200, 'x') + "/nolt/";
  form->ShowStatus("Папката с архивите " + missing + " не съществува.", true, StatusImage::Error);
  // Lets the layout run so the label knows its width before it is checked.
  QTest::qWait(50);
  TElidedStatusLabel& label = form->StatusPanels().StatusLabel();
  const QString whole = QString::fromStdString("Папката с архивите " + missing + " не съществува.");
  ASSERT_TRUE(label.IsElided());
  // U+2026 is the ellipsis that marks the cut.
  EXPECT_TRUE(label.text().endsWith(QChar(0x2026)));
  EXPECT_LE(label.width(), form->width());
  EXPECT_EQ(label.toolTip(), whole);
  EXPECT_EQ(form->StatusPanels().StatusText(), whole);
  // Clicking the cut label opens a box named StatusTextBox holding the whole text.
  QTest::mouseClick(&label, Qt::LeftButton);
  auto* box = form->findChild<QMessageBox*>(QStringLiteral("StatusTextBox"));
  ASSERT_NE(box, nullptr);
  EXPECT_TRUE(box->isVisible());
  EXPECT_EQ(box->text(), whole);
  box->close();
  // A short text is shown whole and opens nothing.
  form->ShowStatus("готово", false, StatusImage::Success);
  EXPECT_FALSE(label.IsElided());
  EXPECT_TRUE(label.toolTip().isEmpty());
}

TEST(TrayIcon, CyclesThroughTheFramesOfItsSet) {
  // Makes sure a QApplication exists, since this test has no fixture.
  TestApplication();
  QMenu menu;
  TTrayIcon tray(&menu);
  EXPECT_FALSE(tray.Cycling());
  tray.SetIconSet(false, true);
  // Three frame periods plus a 200 ms margin leave time for at least two frame changes.
  QTest::qWait(TTrayIcon::kFrameMilliseconds * 3 + 200);
  EXPECT_GE(tray.Frame(), 2);
  tray.SetIconSet(true, true);
  // Switching to another set restarts it at its first frame.
  EXPECT_EQ(tray.Frame(), 0);
  QTest::qWait(TTrayIcon::kFrameMilliseconds + 200);
  EXPECT_EQ(tray.Frame(), 1);
  QTest::qWait(TTrayIcon::kFrameMilliseconds);
  EXPECT_EQ(tray.Frame(), 0);  // the attention set has two frames
  // With neither flag set the icon stops cycling, and the frame stays at 0 however long the wait.
  tray.SetIconSet(false, false);
  QTest::qWait(TTrayIcon::kFrameMilliseconds + 200);
  EXPECT_EQ(tray.Frame(), 0);
}

TEST_F(MainFormTest, InfoPanelFollowsItsCommand) {
  const auto form = MakeForm();
  form->show();
  TInfoPanel& panel = form->InfoPanel();
  // The leading space in the title is part of the expected text.
  EXPECT_EQ(panel.windowTitle(), QStringLiteral(" Информация"));
  EXPECT_TRUE(panel.lbTime->font().bold());
  EXPECT_TRUE(form->Commands().acInfo->isChecked());
  // Long values widen the panel, or take a second line, rather than being cut.
  panel.lbTime->setText(QStringLiteral("Wednesday, 30 September 2026 23:59:59"));
  panel.lbFree->setText(QStringLiteral("1,234,567,890.1 MB"));
  QTest::qWait(50);
  // The value label is at least as wide as its text needs, so nothing is cut.
  EXPECT_GE(panel.lbFree->width(), panel.lbFree->sizeHint().width());
  ASSERT_TRUE(panel.lbTime->wordWrap());
  EXPECT_GE(panel.lbTime->height(), panel.lbTime->heightForWidth(panel.lbTime->width()));

  form->Commands().acInfo->trigger();
  EXPECT_TRUE(panel.isHidden());
  form->Commands().acInfo->trigger();
  EXPECT_FALSE(panel.isHidden());
  panel.close();
  // Closing the panel itself unchecks its command, unlike hiding the window below.
  EXPECT_FALSE(form->Commands().acInfo->isChecked());
  // Hiding the whole window to the tray does not count as closing the panel.
  form->Commands().acInfo->trigger();
  form->hide();
  EXPECT_TRUE(form->Commands().acInfo->isChecked());
}

// A command's status tip would replace the three panels, the run's progress
// and outcome with them; its hint shows as a tool tip instead.
TEST_F(MainFormTest, HoveringACommandLeavesTheStatusPanels) {
  const auto form = MakeForm();
  form->show();
  form->ShowStatus("Архивирането е прекратено.", true, StatusImage::Error);
  // The event is sent straight to the Run button, as hovering it would send. An empty status bar
  // message shows the tip did not take over the bar.
  QStatusTipEvent tip(form->Commands().acRun->statusTip());
  QApplication::sendEvent(form->Toolbar1().widgetForAction(form->Commands().acRun), &tip);
  EXPECT_TRUE(form->statusBar()->currentMessage().isEmpty());
  EXPECT_EQ(form->StatusPanels().StatusText(), QStringLiteral("Архивирането е прекратено."));
}

TEST_F(MainFormTest, ClosingHidesAndTheExitAsksFirst) {
  const auto form = MakeForm();
  form->Commands().acShow->trigger();
  // close() returns false because the close is refused, yet the window hides and CloseAllowed
  // stays false.
  EXPECT_FALSE(form->close());
  EXPECT_TRUE(form->isHidden());
  EXPECT_FALSE(form->CloseAllowed);

  form->Commands().acShow->trigger();
  QString question;
  // Armed before the trigger, since the question runs its own event loop.
  PressInNextMessageBox(QMessageBox::Cancel, &question);
  form->Commands().acExit->trigger();
  EXPECT_EQ(question, QStringLiteral("Изход от програмата?\nАко затворите програмата, няма да бъдат създавани архиви!"));
  EXPECT_FALSE(form->CloseAllowed);
  EXPECT_TRUE(form->isVisible());

  // OK sets CloseAllowed and lets the window close for real.
  PressInNextMessageBox(QMessageBox::Ok);
  form->Commands().acExit->trigger();
  EXPECT_TRUE(form->CloseAllowed);
  EXPECT_TRUE(form->isHidden());
}

TEST_F(MainFormTest, WithoutANotificationAreaTheWindowIsMinimisedNeverHidden) {
  // Built with false; the test name marks this as a system without a notification area.
  const auto form = MakeForm(false);
  form->Commands().acShow->trigger();
  EXPECT_FALSE(form->close());
  form->showMinimized();
  form->Commands().acHide->trigger();
  // Gives the window system time to act on the hide request before the checks.
  QTest::qWait(100);
  // Still on the task bar, where the user finds it again.
  EXPECT_TRUE(form->isVisible());
  EXPECT_TRUE(form->isMinimized());
  // A second copy starting restores the minimised window.
  form->OnInstanceStarted();
  EXPECT_FALSE(form->isMinimized());
}

TEST_F(MainFormTest, SessionEndAndSilentExitCloseWithoutAQuestion) {
  for (const bool silentExit : {true, false}) {
    const auto form = MakeForm();
    form->Commands().acShow->trigger();
    // A question would stay open and fail the test instead of blocking it.
    QString unexpected;
    // Twenty tries at about 10 ms each end well inside the 300 ms wait. A question that did open
    // is answered with Cancel and its text recorded.
    PressInNextMessageBox(QMessageBox::Cancel, &unexpected, 20);
    if (silentExit) {
      form->SilentExit = true;
      form->Commands().acExit->trigger();
    } else {
      form->EndSession();
    }
    QTest::qWait(300);
    EXPECT_TRUE(unexpected.isEmpty()) << unexpected.toStdString();
    EXPECT_TRUE(form->CloseAllowed);
    // The schedule stops with the program: its first tick would show the
    // window again (no periods are configured) however late it comes.
    EXPECT_FALSE(form->Timer1().isActive());
    EXPECT_TRUE(form->isHidden());
  }
}

TEST_F(MainFormTest, ALaterCopyBringsTheHiddenWindowBack) {
  const auto form = MakeForm();
  // Another copy starting shows the window that began hidden and also unminimises it.
  form->OnInstanceStarted();
  EXPECT_TRUE(form->isVisible());
  form->showMinimized();
  form->OnInstanceStarted();
  EXPECT_FALSE(form->isMinimized());
}

TEST_F(MainFormTest, VersionsOpensTheUpdateWindowMadeAtStart) {
  const auto form = MakeForm();
  EXPECT_TRUE(form->WebUpdateForm().isHidden());
  QString opened;
  // The update window is created with the form and stays hidden until the command opens it. The
  // callback records which window opened, then closes it.
  WhenDialogOpens([&opened](QWidget* dialog) {
    opened = dialog->objectName();
    dialog->close();
  });
  form->Commands().acWebUpdate->trigger();
  EXPECT_EQ(opened, QStringLiteral("WebUpdateForm"));
  EXPECT_TRUE(form->WebUpdateForm().isHidden());
}

TEST_F(MainFormTest, AFirstStartOpensTheSettingsOnceTheWindowIsUpAndMakesNothing) {
  // Removing both files makes this look like a first start for the program.
  for (const std::string name : {"Nolt2.ini", "Nolt.lst"}) std::remove((folder / name).c_str());
  context.DefaultArchiveFolder = SuggestedArchiveFolder();
  for (const bool firstStart : {true, false}) {
    context.FirstStart = firstStart;
    std::unique_ptr<TMainForm> form;
    int opened = 0;
    bool windowWasUp = false;
    QString offeredFolder;
    WhenDialogOpens(
        [&](QWidget* dialog) {
          ++opened;
          windowWasUp = form->isVisible();
          // Edit2 holds the archive folder the dialog offers.
          if (const auto* box = dialog->findChild<QLineEdit*>(QStringLiteral("Edit2"))) offeredFolder = box->text();
          qobject_cast<QDialog*>(dialog)->reject();
        },
        250);
    form = MakeForm();
    // Past the first schedule tick, and past the last look for a dialog.
    QTest::qWait(3000);
    EXPECT_EQ(opened, firstStart ? 1 : 0);
    EXPECT_EQ(windowWasUp, firstStart);
    if (firstStart) {
      EXPECT_EQ(offeredFolder.toStdString(), SuggestedArchiveFolder());
    }
    // Cancelled: the program goes on with the defaults and has made nothing.
    EXPECT_FALSE(form->CloseAllowed);
    // The suggested folder is used in memory but never created, and no settings file is written.
    EXPECT_EQ(form->Archiver().Settings.ArchiveFolder, SuggestedArchiveFolder());
    EXPECT_FALSE(platform::FileExists(folder / "Nolt2.ini"));
    EXPECT_FALSE(platform::DirectoryExists(SuggestedArchiveFolder()));
  }
}
