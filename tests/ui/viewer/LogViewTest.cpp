/*
 * Tests the log view: finding marker words in a line, colouring them red and bold when lines are
 * painted, and the FindError and FindNextError walk that wraps from the last marker back to the
 * first. Logs are written with CR LF line ends, some with Windows-1251 folder names, and are
 * loaded into a fresh form. The last test loads a million-line log and checks that windows keep
 * painting and that only the lines actually shown get their colours.
 */
#include <gmock/gmock.h>

#include <QProgressBar>
#include <QTest>
#include <QTextBlock>

#include "ui/viewer/LogMarkers.h"
#include "ui/viewer/LogView.h"
#include "ui/viewer/SharedProgressBar.h"
#include "ui/viewer/ViewerFixture.h"

using testing::ElementsAre;

namespace {

using LogViewTest = ViewerFixture;

// "C:\Документи\" in Windows-1251, as the Windows program wrote its logs.
const std::string kFolder1251 = "C:\\\xC4\xEE\xEA\xF3\xEC\xE5\xED\xF2\xE8\\";

// The words shown in red bold, line by line.
std::vector<std::string> ColouredWords(const TLogView& view) {
  // Reads the extra formats on each block's layout, which the view sets only on lines that have
  // been painted.
  std::vector<std::string> words;
  for (QTextBlock block = view.document()->begin(); block.isValid(); block = block.next()) {
    for (const QTextLayout::FormatRange& range : block.layout()->formats()) {
      // A range counts only if it is both red and bold.
      if (range.format.foreground().color() == Qt::red && range.format.fontWeight() == QFont::Bold) {
        words.push_back(block.text().mid(range.start, range.length).toStdString());
      }
    }
  }
  return words;
}

// The line the caret is on and the text from the caret to the line's end.
std::string AtCaret(const TLogView& view) {
  // Also fails the test if the search left a selection rather than a bare caret.
  const QTextCursor caret = view.textCursor();
  EXPECT_FALSE(caret.hasSelection());
  return caret.block().text().mid(caret.positionInBlock()).toStdString();
}

// Waits until the window is exposed and then runs pending events, so paint events have coloured
// the visible lines before the caller checks.
void ShowAndPaint(QWidget& window) {
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  QCoreApplication::processEvents();
}

}  // namespace

// Each hit is a position and length covering " - " and the marker word, e.g. " - Not found" at 5
// with length 12. Only exact letter case matches, and "Error download" still yields " - Error".
TEST(LogMarkers, EachMarkerIsFoundWhereItStartsAndOnlyWithItsLetterCase) {
  const struct {
    const char16_t* line;
    std::vector<TMarkerHit> hits;
  } cases[] = {
      {u"a.txt - 45.3% OK", {}},
      {u"a.txt - Not found", {{5, 12}}},
      {u"a.txt - Error: denied", {{5, 8}}},
      {u"a.txt - Skipping", {{5, 11}}},
      {u"/srv/b.dat - File size mishmash", {{10, 21}}},
      {u"a.txt - error - ERROR - not found", {}},
      {u"x - Error download - Error - Skipping", {{1, 8}, {18, 8}, {26, 11}}},
      {u" - Not found", {{0, 12}}},
  };
  for (const auto& test : cases) {
    std::vector<TMarkerHit> hits;
    // 100 stands in as the line's offset in the document; it is subtracted again so the hits can
    // be compared with line-relative positions.
    FindMarkersInLine(QStringView(test.line), 100, hits);
    for (TMarkerHit& hit : hits) hit.Position -= 100;
    EXPECT_EQ(hits, test.hits) << QString::fromUtf16(test.line).toStdString();
  }
}

TEST_F(LogViewTest, MarkersShowInRedBoldAndFindErrorVisitsThemInTurnAndStartsOverAtTheEnd) {
  const std::string log = folder / "Data01.log";
  // Three of the four file lines carry markers; "45.3% OK" does not.
  testsupport::WriteFile(log, "BEGIN 13-12-2025  10:00:00\r\n" + kFolder1251 + "a.txt - 45.3% OK\r\n" + kFolder1251 +
                                  "b.txt - Not found\r\n" + kFolder1251 + "c.txt - Error: Permission denied\r\n" +
                                  kFolder1251 + "d.txt - Skipping\r\nEND 13-12-2025  10:00:01\r\n");
  const auto form = MakeForm();
  const TViewerLoad load = form->Load(log);
  ASSERT_TRUE(load.Viewable) << load.Message.toStdString();
  EXPECT_TRUE(form->ListView1()->isHidden());
  EXPECT_EQ(form->windowTitle().toStdString(), log);
  TLogView& view = *form->RichEdit1();
  EXPECT_EQ(view.document()->blockCount(), 7);  // one line per CR LF, and the empty last one
  // The Windows-1251 folder name is shown decoded as Cyrillic.
  EXPECT_EQ(view.document()->findBlockByNumber(2).text(), QStringLiteral("C:\\Документи\\b.txt - Not found"));

  ShowAndPaint(*form);
  // Only the marker word is coloured: neither the " - " before it nor the text after "Error".
  EXPECT_THAT(ColouredWords(view), ElementsAre("Not found", "Error", "Skipping"));

  form->FindError();
  // The caret lands on the marker word, past the " - ".
  EXPECT_EQ(AtCaret(view), "Not found");
  form->FindNextError();
  EXPECT_EQ(AtCaret(view), "Error: Permission denied");
  form->FindNextError();
  EXPECT_EQ(AtCaret(view), "Skipping");
  form->FindNextError();
  // The fourth search wraps past the last marker back to the first one.
  EXPECT_EQ(AtCaret(view), "Not found");
  // The next search starts one character past the hit's start, and the hit's start lies
  // kMarkerWordOffset before the caret.
  EXPECT_EQ(form->SearchPosition(), view.textCursor().position() - kMarkerWordOffset + 1);
}

TEST_F(LogViewTest, ALogWithoutFailuresLeavesCaretAndSearchWhereTheyWere) {
  // A folder name that is not UTF-8 is read by its bytes.
  const std::string log = folder / "caf\xE9/Data01.log";
  // "Not modified" is not a marker, so the log has nothing to find.
  testsupport::WriteFile(log, "BEGIN\r\n/a.txt - 45.3% OK\r\n/b.txt - Not modified\r\nEND\r\n");
  const auto form = MakeForm();
  ASSERT_TRUE(form->Load(log).Viewable);
  form->FindError();
  form->FindNextError();
  EXPECT_EQ(form->RichEdit1()->textCursor().position(), 0);
  EXPECT_EQ(form->SearchPosition(), 0);
  EXPECT_TRUE(ColouredWords(*form->RichEdit1()).empty());
}

// A log of a million lines goes in without stopping the windows' painting,
// and the searches jump across it.
TEST_F(LogViewTest, AMillionLinesOpenWhileTheWindowsArePaintedAndTheSearchJumpsToTheEnd) {
  std::string text;
  // Reserves about 70 MiB so the string is not copied over and over as it grows.
  text.reserve(70u << 20);
  for (int line = 0; line < 1000000; ++line) {
    text += "/home/user/Documents/Project" + std::to_string(line % 300) + "/file" + std::to_string(line);
    text += line % 250000 == 123 ? ".txt - Error: Input/output error\r\n" : ".txt - 45.3% OK\r\n";
  }
  const std::string log = folder / "Data01.log";
  testsupport::WriteFile(log, text);

  QProgressBar bar;
  TBusyWindow mainWindow;
  TSharedProgressBar shared(bar, [] { return false; });

  TForm4 form({store, locale, shared});
  ASSERT_TRUE(form.Load(log).Viewable);
  // The main window must have been repainted several times while the log was loading.
  EXPECT_GT(mainWindow.paints, 3);
  EXPECT_TRUE(bar.isHidden());
  TLogView& view = *form.RichEdit1();
  // One block for each of the 1000000 lines, plus the empty one after the last CR LF.
  EXPECT_EQ(view.document()->blockCount(), 1000001);
  ASSERT_EQ(view.Markers().size(), 4u);

  ShowAndPaint(form);
  // The fifth search wraps from 750123 back to 123.
  for (const int line : {123, 250123, 500123, 750123, 123}) {
    form.FindNextError();
    EXPECT_EQ(view.textCursor().blockNumber(), line);
    EXPECT_EQ(AtCaret(view), "Error: Input/output error");
  }
  // A line gets its colours when it is painted: here the two lines the
  // search brought into view, not the ones it passed by.
  QCoreApplication::processEvents();
  form.FindNextError();
  QCoreApplication::processEvents();
  EXPECT_THAT(ColouredWords(view), ElementsAre("Error", "Error"));
}
