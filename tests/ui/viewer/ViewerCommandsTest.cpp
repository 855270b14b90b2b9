/*
 * Tests the viewer's commands on its two views: the file search and Find next in the entry list,
 * saving a listing to a text file, the shortcuts and context menus of the log view and the list,
 * the column widths and window size kept between viewers, and the shared progress bar. A command
 * that opens a modal dialog waits inside it, so each test queues the answer with WhenDialogOpens
 * or PressInNextMessageBox before it calls the command. The tests then read the selection, the
 * form's search position, the text the box showed or the files written.
 */
#include <gmock/gmock.h>

#include <QFileDialog>
#include <QInputDialog>
#include <QMenu>
#include <QProgressBar>
#include <QTest>
#include <QTextBlock>

#include "app/ModalAnswer.h"
#include "config/WindowState.h"
#include "ui/viewer/LogView.h"
#include "ui/viewer/SharedProgressBar.h"
#include "ui/viewer/ViewerFixture.h"

using testing::ElementsAre;

namespace {

// Adds helpers that build a 7z archive and queue answers for the dialogs a command opens. Each
// answer has to be queued before the call, because the command runs the dialog modally and returns
// only after the dialog closes.
class ViewerCommandsTest : public ViewerFixture {
 protected:
  // A 7z archive made by the peer tool from a folder of three files.
  std::string SevenZipArchive() {
    // The names mix cases so that the saved list shows the order ignores case: alpha, Beta, Zeta,
    // not Beta, Zeta, alpha.
    testsupport::WriteFile(folder / "src/docs/Zeta.txt", "z");
    testsupport::WriteFile(folder / "src/docs/alpha.txt", "a");
    testsupport::WriteFile(folder / "src/docs/Beta.txt", "b");
    const std::string archive = folder / "Data01.7z";
    // Archiving from inside src makes the stored paths start at "docs", which is what the saved
    // listing is compared with.
    const auto made = testsupport::RunCommand("cd " + testsupport::ShellQuote(folder / "src") + " && 7z a -t7z " +
                                              testsupport::ShellQuote(archive) + " docs");
    // EXPECT, not ASSERT, because gtest's ASSERT macros only work in functions returning void;
    // after a failure the path is still returned and the caller's Load check fails.
    EXPECT_EQ(made.exitCode, 0) << made.output;
    return archive;
  }

  // Answers the next input box with the text, or cancels it.
  static void AnswerSearch(const QString& text, bool confirm = true) {
    // The handler acts on the next dialog that opens and leaves alone any dialog that is not an
    // input box.
    WhenDialogOpens([=](QWidget* dialog) {
      auto* input = qobject_cast<QInputDialog*>(dialog);
      if (input == nullptr) return;
      input->setTextValue(text);
      if (confirm) {
        input->accept();
      } else {
        input->reject();
      }
    });
  }

  // Picks the name in the folder, as the user would type it; then answers
  // the box that follows with the button.
  static void AnswerSaveDialog(const std::string& folder, const std::string& name, QMessageBox::StandardButton then,
                               QString* box = nullptr) {
    // The message box answer is queued before the file name is accepted, so it is in place when
    // accepting opens the question about an existing file or the error box.
    WhenDialogOpens([=](QWidget* dialog) {
      auto* files = qobject_cast<QFileDialog*>(dialog);
      if (files == nullptr) return;
      files->setDirectory(QString::fromStdString(folder));
      PressInNextMessageBox(then, box);
      AcceptFileName(*files, QString::fromStdString(name));
    });
  }

  // Returns -1 both for no selection and for more than one selected row, so a selection that grew
  // fails the check as surely as a lost one.
  static int SelectedRow(const TForm4& form) {
    const QModelIndexList rows = form.ListView1()->selectionModel()->selectedRows();
    return rows.size() == 1 ? rows.front().row() : -1;
  }
};

}  // namespace

TEST_F(ViewerCommandsTest, FindFileFoldsOnlyLatinLettersAndFindNextGoesOnFromTheMatch) {
  const auto form = MakeForm();
  // The rows are given unsorted; the assertion below shows the list sorts them, with the Cyrillic
  // name after the Latin ones.
  form->Entries().SetRows({{QStringLiteral("DOCS/DATA.TXT"), 1, 1, {}},
                           {QStringLiteral("docs/other.txt"), 1, 1, {}},
                           {QStringLiteral("Папка/Файл.txt"), 1, 1, {}},
                           {QStringLiteral("old/data.txt"), 1, 1, {}}});
  ASSERT_THAT(Names(*form), ElementsAre("DOCS/DATA.TXT", "docs/other.txt", "old/data.txt", "Папка/Файл.txt"));

  // "data" matches row 0, "DOCS/DATA.TXT", despite the case. The search position is one past the
  // found row (0 gives 1). Find next starts from there, skips "docs/other.txt" and stops at row 2,
  // "old/data.txt", which leaves position 3.
  AnswerSearch(QStringLiteral("data"));
  form->FindFile();
  EXPECT_EQ(SelectedRow(*form), 0);
  EXPECT_EQ(form->SearchPosition(), 1);
  form->FindNext();
  EXPECT_EQ(SelectedRow(*form), 2);
  EXPECT_EQ(form->SearchPosition(), 3);
  QString box;
  // Nothing matches after row 2, so a box is shown and the selection and position stay as they
  // were.
  PressInNextMessageBox(QMessageBox::Ok, &box);
  form->FindNext();
  EXPECT_EQ(box, QStringLiteral("Няма други файлове."));
  EXPECT_EQ(SelectedRow(*form), 2);
  EXPECT_EQ(form->SearchPosition(), 3);

  // Cyrillic letters match only in their own case.
  AnswerSearch(QStringLiteral("файл"));
  PressInNextMessageBox(QMessageBox::Ok, &box);
  form->FindFile();
  EXPECT_EQ(box, QStringLiteral("Файлът не е намерен."));
  EXPECT_EQ(SelectedRow(*form), 2);
  EXPECT_EQ(form->SearchPosition(), 3);
  AnswerSearch(QStringLiteral("Файл"));
  form->FindFile();
  EXPECT_EQ(SelectedRow(*form), 3);
  // A cancelled search keeps the text the next one offers.
  QString offered;
  // Records the title, the label and the offered text, then cancels, so the test sees what the box
  // proposes after the last search.
  WhenDialogOpens([&offered](QWidget* dialog) {
    auto* input = qobject_cast<QInputDialog*>(dialog);
    if (input == nullptr) return;
    offered = input->windowTitle() + "|" + input->labelText() + "|" + input->textValue();
    input->reject();
  });
  form->FindFile();
  EXPECT_EQ(offered, QStringLiteral("Търсене|Име на файл:|Файл"));
  EXPECT_EQ(SelectedRow(*form), 3);

  // An empty text finds nothing, and Find next does nothing after it.
  AnswerSearch(QString());
  PressInNextMessageBox(QMessageBox::Ok, &box);
  form->FindFile();
  EXPECT_EQ(box, QStringLiteral("Файлът не е намерен."));
  box.clear();
  PressInNextMessageBox(QMessageBox::Ok, &box);
  form->FindNext();
  EXPECT_EQ(box, QString());
  EXPECT_EQ(SelectedRow(*form), 3);
}

TEST_F(ViewerCommandsTest, SaveToFileWritesTheNamesOfASevenZipListingOnePerLineInTheShownOrder) {
  const auto form = MakeForm();
  ASSERT_TRUE(form->Load(SevenZipArchive()).Viewable);
  const std::string list = folder / "list.txt";
  // An existing file makes the save ask whether to replace it; Yes lets the new list overwrite the
  // old line.
  testsupport::WriteFile(list, "an older list that is replaced\r\n");
  AnswerSaveDialog(folder.Path(), "list.txt", QMessageBox::Yes);  // replace the existing file
  form->SaveToFile();
  // Each line ends in CRLF. The folder entry comes first and the files follow in case-insensitive
  // order.
  EXPECT_EQ(testsupport::ReadFile(list), "docs\r\ndocs/alpha.txt\r\ndocs/Beta.txt\r\ndocs/Zeta.txt\r\n");
}

TEST_F(ViewerCommandsTest, AListThatCannotBeSavedSaysWhy) {
  const auto form = MakeForm();
  ASSERT_TRUE(form->Load(SevenZipArchive()).Viewable);
  // The "gone" folder does not exist, so writing fails. The box names the full path before the
  // reason, and the save creates no folder.
  const std::string list = folder / "gone/list.txt";
  QString box;
  AnswerSaveDialog(folder.Path(), "gone/list.txt", QMessageBox::Ok, &box);
  form->SaveToFile();
  EXPECT_TRUE(box.startsWith(QString::fromStdString("Файлът " + list + " не може да бъде записан: "))) << box.toStdString();
  EXPECT_FALSE(std::filesystem::exists(folder / "gone"));
}

// Both views use Ctrl+F and Ctrl+N; each answers only while it has the focus,
// and each context menu holds its own commands.
TEST_F(ViewerCommandsTest, EachViewAnswersItsOwnShortcutsAndShowsItsOwnMenu) {
  const std::string log = folder / "Data01.log";
  // Only the second line reports a failure, and Ctrl+F in the log view moves the cursor to it,
  // block 1.
  testsupport::WriteFile(log, "a - 1% OK\r\nb - Not found\r\n");
  const auto form = MakeForm();
  ASSERT_TRUE(form->Load(log).Viewable);
  form->show();
  // The shortcuts are limited to their widget and its children, so they fire only once the window
  // is active and the view has the focus.
  ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
  TLogView& view = *form->RichEdit1();
  view.setFocus();
  QTest::keyClick(&view, Qt::Key_F, Qt::ControlModifier);
  EXPECT_EQ(view.textCursor().blockNumber(), 1);
  EXPECT_EQ(form->SearchPosition(), view.textCursor().block().position() + 1 + 1);

  QStringList items;
  // Each menu is flattened to "text=shortcut" entries, with "-" for a separator and "|" closing
  // the menu. Both menus hold Ctrl+F and Ctrl+N without a clash, because each action answers only
  // within its own widget.
  for (QMenu* menu : {form->PopupMenu1(), form->PopupMenu2()}) {
    for (const QAction* action : menu->actions()) {
      items << (action->isSeparator() ? QStringLiteral("-") : action->text() + "=" + action->shortcut().toString());
    }
    items << QStringLiteral("|");
  }
  EXPECT_EQ(items, QStringList({"Търсене на грешка=Ctrl+F", "Следваща грешка=Ctrl+N", "|", "Търсене на файл...=Ctrl+F",
                                "Следващ файл=Ctrl+N", "-", "Запис във файл...=Ctrl+S", "-",
                                "&Тестване на архива=Ctrl+T", "&Извличане...=Ctrl+E", "|"}));
  for (const QAction* action : view.actions()) EXPECT_EQ(action->shortcutContext(), Qt::WidgetWithChildrenShortcut);
  // Emitting the signal stands in for a right click; only the log view's menu may open.
  emit view.customContextMenuRequested(QPoint(5, 5));
  EXPECT_TRUE(form->PopupMenu1()->isVisible());
  EXPECT_FALSE(form->PopupMenu2()->isVisible());
  form->PopupMenu1()->hide();
  // The view carries its two menu actions. The list carries five: its seven menu items minus the
  // two separators.
  EXPECT_EQ(view.actions().size(), 2);
  EXPECT_EQ(form->ListView1()->actions().size(), 5);
}

TEST_F(ViewerCommandsTest, TheListsShortcutsMoveTheSelectionAndNeverGrowIt) {
  const auto form = MakeForm();
  form->Entries().SetRows({{QStringLiteral("a.txt"), 1, 1, {}},
                           {QStringLiteral("doc2.txt"), 1, 1, {}},
                           {QStringLiteral("doc20.txt"), 1, 1, {}}});
  form->show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
  form->ListView1()->setFocus();
  // "DOC2" matches "doc2.txt" at row 1 despite the case, and Ctrl+N then moves on to "doc20.txt".
  // SelectedRow gives 2 only if that row alone is selected.
  AnswerSearch(QStringLiteral("DOC2"));
  QTest::keyClick(form->ListView1(), Qt::Key_F, Qt::ControlModifier);
  EXPECT_EQ(SelectedRow(*form), 1);
  // Ctrl is still held when Find next selects: Extract must not take both.
  form->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
  form->ListView1()->setFocus();
  QTest::keyClick(form->ListView1(), Qt::Key_N, Qt::ControlModifier);
  EXPECT_EQ(SelectedRow(*form), 2);
}

TEST_F(ViewerCommandsTest, ColumnWidthsAndPlaceAreStoredWhenTheViewerClosesAndComeBackWithTheNext) {
  {
    const auto form = MakeForm();
    // Wide enough for every column, the time of the entries too.
    EXPECT_EQ(form->ListView1()->model()->headerData(5, Qt::Horizontal).toString(), "Променен");
    // The sum of the six default column widths, 680 pixels.
    EXPECT_GE(form->width(), 250 + 100 + 100 + 50 + 50 + 130);
    EXPECT_EQ(form->height(), 370);
    EXPECT_EQ(form->ListView1()->columnWidth(0), 250);
    EXPECT_EQ(form->ListView1()->columnWidth(1), 100);
    EXPECT_EQ(form->ListView1()->columnWidth(4), 50);
    form->ListView1()->setColumnWidth(0, 321);
    form->resize(700, 400);
    form->reject();
  }
  // The zero defaults would come back if nothing had been stored; only column 0 differs from its
  // default.
  EXPECT_EQ(ReadColumnWidths(store, "Form4", "ListView1", {0, 0, 0, 0, 0}), std::vector<int>({321, 100, 100, 50, 50}));
  const auto form = MakeForm();
  EXPECT_EQ(form->ListView1()->columnWidth(0), 321);
  EXPECT_EQ(form->size(), QSize(700, 400));
}

TEST(SharedProgressBar, TheViewerLeavesTheBarAloneWhileARunOwnsIt) {
  TestApplication();
  QProgressBar bar;
  bar.setRange(0, 100);
  bar.setValue(37);
  bar.hide();
  bool running = true;
  // The callback reports whether another run holds the bar; while it returns true, Start, Step and
  // Finish change neither value nor visibility.
  TSharedProgressBar shared(bar, [&running] { return running; });

  shared.Start(false);
  shared.Step(50);
  shared.Finish();
  EXPECT_EQ(bar.value(), 37);
  EXPECT_TRUE(bar.isHidden());

  // A run that starts during the listing takes the bar over for good.
  running = false;
  // No run holds the bar, so the viewer takes it: range 0 to 0 and shown.
  shared.Start(true);
  EXPECT_EQ(bar.maximum(), 0);  // a marquee
  EXPECT_FALSE(bar.isHidden());
  // Once a run has started, the viewer never touches the bar again. Steps leave the value at 12
  // even after running turns false, and Finish leaves the bar shown.
  running = true;
  bar.setRange(0, 100);
  bar.setValue(12);
  shared.Step(80);
  running = false;
  shared.Step(90);
  shared.Finish();
  EXPECT_EQ(bar.value(), 12);
  EXPECT_FALSE(bar.isHidden());
}
