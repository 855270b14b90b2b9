/*
 * Drives the comment dialog by keyboard: Shift+Return must break the line inside the box, while a
 * plain Return accepts the dialog and hands back the edited text.
 */
#include <gtest/gtest.h>

#include <QPlainTextEdit>
#include <QTest>

#include "support/TestApplication.h"
#include "ui/dialogs/CommentDialog.h"

namespace {

class CommentDialogTest : public ::testing::Test {
 protected:
  void SetUp() override { TestApplication(); }
};

TEST_F(CommentDialogTest, EnterConfirmsAnArchivesCommentOfSeveralLinesAndShiftEnterBreaksTheLine) {
  TCommentDialog dialog({QStringLiteral("Data01.zip"), QStringLiteral("Коментар към архива:"), QStringLiteral("стар"),
                         true});
  dialog.show();
  // Key clicks reach the box only once its window is active.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
  auto* box = dialog.findChild<QPlainTextEdit*>();
  ASSERT_NE(box, nullptr);
  // Starting at the end keeps the old comment, so the expected result is the old text, a newline
  // and the typed word.
  box->moveCursor(QTextCursor::End);
  QTest::keyClick(box, Qt::Key_Return, Qt::ShiftModifier);
  QTest::keyClicks(box, QStringLiteral("second"));
  EXPECT_TRUE(dialog.isVisible());
  QTest::keyClick(box, Qt::Key_Return);
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_EQ(dialog.Comment(), QStringLiteral("стар\nsecond"));
}

}  // namespace
