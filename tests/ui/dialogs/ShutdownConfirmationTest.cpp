/*
 * Tests the countdown confirmation. Each Timer1Timer call is one tick, the OK caption shows the
 * seconds left, and the sixty-first tick accepts. The exec tests pass a 1 ms tick so that the
 * dialog's real timer runs out quickly. The last test refuses in the middle of the count and
 * checks that a later showing counts again from zero.
 */
#include <gtest/gtest.h>

#include <QPushButton>
#include <QTimer>

#include "ui/dialogs/ShutdownConfirmation.h"
#include "support/TestApplication.h"

using namespace std::chrono_literals;

namespace {

class ShutdownConfirmationTest : public ::testing::Test {
 protected:
  void SetUp() override { TestApplication(); }
};

}  // namespace

TEST_F(ShutdownConfirmationTest, ButtonCountsDownAndConfirmsAtTheSixtyFirstTick) {
  TForm3 form;
  EXPECT_EQ(form.windowTitle(), QStringLiteral("Nolt 2"));
  EXPECT_TRUE(form.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  const struct {
    int tick;
    const char* caption;
  } steps[] = {{1, "OK (59)"}, {2, "OK (58)"}, {59, "OK (1)"}, {60, "OK"}};
  int done = 0;
  for (const auto& step : steps) {
    // done carries over from step to step, so the ticks add up: after tick 1 the caption reads 59,
    // after tick 60 the number is gone, and only tick 61 accepts.
    for (; done < step.tick; ++done) form.Timer1Timer();
    EXPECT_EQ(form.OkButton()->text(), QString::fromUtf8(step.caption)) << step.tick;
    EXPECT_EQ(form.result(), QDialog::Rejected) << "closed early at tick " << step.tick;
  }
  form.Timer1Timer();
  EXPECT_EQ(form.result(), QDialog::Accepted);
}

TEST_F(ShutdownConfirmationTest, WithoutAnswerTheShownDialogConfirmsByItself) {
  // With a 1 ms interval the dialog's own timer reaches 61 ticks in a moment and accepts with no
  // input.
  TForm3 form(nullptr, 1ms);
  EXPECT_EQ(form.exec(), QDialog::Accepted);
  EXPECT_EQ(form.Ticks(), 61);
}

TEST_F(ShutdownConfirmationTest, CancelOrCloseBeforeTheEndRefuses) {
  for (const bool useCancelButton : {true, false}) {
    TForm3 form(nullptr, 1ms);
    // Refuse once the countdown has begun, however slowly a loaded machine ticks.
    QTimer refuse;
    QObject::connect(&refuse, &QTimer::timeout, &form, [&form, &refuse, useCancelButton] {
      // A refusal before the first tick would not test a running countdown, so the timer keeps
      // polling until Ticks is nonzero.
      if (form.Ticks() == 0) return;
      refuse.stop();
      if (useCancelButton) {
        form.CancelButton()->click();
      } else {
        form.close();
      }
    });
    refuse.start(5);
    EXPECT_EQ(form.exec(), QDialog::Rejected);
    const int ticksAtClose = form.Ticks();
    EXPECT_LT(ticksAtClose, 61);
    // A refused dialog counts no further, and a new showing starts from zero.
    QTimer::singleShot(0, &form, [&form] { form.CancelButton()->click(); });
    form.exec();
    EXPECT_LT(form.Ticks(), ticksAtClose);
  }
}
