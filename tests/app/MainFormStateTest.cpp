/*
 * Checks the main window's state at first start, and that its geometry, list column widths,
 * toolbar text mode, shut-down toggle and info panel visibility are stored when the window closes
 * and restored by a new form.
 */
#include <QToolBar>

#include "app/ArchiveList.h"
#include "app/InfoPanel.h"
#include "app/MainFormFixture.h"

using MainFormStateTest = MainFormFixture;

TEST_F(MainFormStateTest, StartsAtItsDesignedSizeWithTheWholeToolbar) {
  const auto form = MakeForm();
  // The width is a lower bound because the toolbar may widen the window, while the height must
  // match exactly.
  EXPECT_GE(form->width(), 631);
  EXPECT_EQ(form->height(), 404);
  form->show();
  // The extension button is hidden only when every toolbar action fits.
  EXPECT_TRUE(form->Toolbar1().findChild<QWidget*>(QStringLiteral("qt_toolbar_ext_button"))->isHidden());
  EXPECT_EQ(form->ListView1().ColumnWidths(), TArchiveList::DesignedColumnWidths());
  EXPECT_FALSE(form->Commands().acShutDown->isChecked());
}

TEST_F(MainFormStateTest, StateSurvivesARestart) {
  {
    const auto form = MakeForm();
    form->Commands().acShow->trigger();
    form->setGeometry(40, 50, 700, 450);
    form->ListView1().SetColumnWidths({150, 90, 160, 80});
    form->Commands().acToolbarTextAll->trigger();
    form->Commands().acShutDown->trigger();
    // Closing the panel unchecks its command, and that unchecked state is what must survive.
    form->InfoPanel().close();
    form->close();  // hides and stores
  }
  const auto restarted = MakeForm();
  EXPECT_EQ(restarted->geometry(), QRect(40, 50, 700, 450));
  EXPECT_EQ(restarted->ListView1().ColumnWidths(), (std::vector<int>{150, 90, 160, 80}));
  EXPECT_TRUE(restarted->Commands().acToolbarTextAll->isChecked());
  // The two-line caption shows the restored mode was applied to captions, not only to the check
  // mark.
  EXPECT_EQ(restarted->Commands().acComment->iconText(), QStringLiteral("Смяна\nкоментар..."));
  EXPECT_TRUE(restarted->Commands().acShutDown->isChecked());
  EXPECT_FALSE(restarted->Commands().acInfo->isChecked());
  // Showing the window after the restart must not reopen the panel that was closed before it.
  restarted->Commands().acShow->trigger();
  EXPECT_TRUE(restarted->InfoPanel().isHidden());
}
