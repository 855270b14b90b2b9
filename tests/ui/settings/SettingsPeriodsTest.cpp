/*
 * Tests the periods tab of the settings dialog: adding, changing, deleting and generating periods
 * in the list, the overlap rule, the cap of 1440 periods, and what OK stores. Periods are built
 * from seconds of the day through periods::TimeOfSecond. Records set before the first Form or Find
 * call fill the list, and ResetForm makes the next call read them again. Each action goes through
 * ClickAnswering, so the returned message texts tell a refusal from a success.
 */
#include <QCheckBox>
#include <QApplication>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>

#include "ui/settings/PeriodRows.h"
#include "ui/settings/SettingsFormFixture.h"

namespace {

// Every refused overlap shows this one message, and the tests compare it exactly.
constexpr char kOverlap[] = "Има застъпване в периодите!";

// Hours and minutes are turned into seconds of the day, so 8:00 is second 28800.
TPeriod Period(int fromHour, int fromMinute, int toHour, int toMinute) {
  return {periods::TimeOfSecond(fromHour * 3600 + fromMinute * 60), periods::TimeOfSecond(toHour * 3600 + toMinute * 60)};
}

class SettingsPeriodsTest : public SettingsFormFixture {
 protected:
  QTreeWidget& List() { return Find<QTreeWidget>("lvPeriods"); }

  // Adds the period of the pickers; the message boxes it showed.
  QStringList Add(int fromHour, int fromMinute, int toHour, int toMinute) {
    SetTime("dtpFrom", fromHour, fromMinute);
    SetTime("dtpTo", toHour, toMinute);
    return ClickAnswering("btnAdd");
  }
};

TEST_F(SettingsPeriodsTest, AddingRefusesAPeriodThatSharesASecondWithAnother) {
  Add(8, 0, 12, 0);
  // 22:00 to 02:00 crosses midnight and is accepted as a single period.
  EXPECT_TRUE(Add(22, 0, 2, 0).isEmpty());
  EXPECT_EQ(Rows(List()), QStringList({"08:00:00 - 12:00:00", "22:00:00 - 02:00:00"}));

  struct Case {
    int FromHour, FromMinute, ToHour, ToMinute;
    const char* What;
  };
  // The touching cases show that both ends are inclusive: a period ending at 12:00 and one
  // starting at 12:00 share that second.
  for (const Case& refused : {Case{23, 0, 1, 0, "inside the one past midnight"},
                              Case{1, 0, 1, 30, "after midnight, inside the one that crosses it"},
                              Case{12, 0, 14, 0, "touching the end of another"},
                              Case{6, 0, 8, 0, "touching the start of another"},
                              Case{21, 0, 23, 0, "reaching into the one past midnight"}}) {
    SCOPED_TRACE(refused.What);
    EXPECT_EQ(Add(refused.FromHour, refused.FromMinute, refused.ToHour, refused.ToMinute), QStringList{kOverlap});
  }
  // 13:00 to 21:00 fits the gap and touches neither 12:00 nor 22:00.
  EXPECT_TRUE(Add(13, 0, 21, 0).isEmpty());
  EXPECT_EQ(List().topLevelItemCount(), 3);
}

TEST_F(SettingsPeriodsTest, ChangingARowComparesItWithTheOthersOnly) {
  settings.Periods = {Period(8, 0, 12, 0), Period(22, 0, 2, 0)};
  // The edited row is compared only with the others, so 21:00–03:00 may cover its own old
  // 22:00–02:00.
  List().setCurrentItem(List().topLevelItem(1));
  SetTime("dtpFrom", 21, 0);
  SetTime("dtpTo", 3, 0);
  EXPECT_TRUE(ClickAnswering("btnEdit").isEmpty());
  // A start at 11:00 reaches into 08:00–12:00, so the change is refused and the row keeps
  // 21:00–03:00.
  SetTime("dtpFrom", 11, 0);
  EXPECT_EQ(ClickAnswering("btnEdit"), QStringList{kOverlap});
  EXPECT_EQ(Rows(List()), QStringList({"08:00:00 - 12:00:00", "21:00:00 - 03:00:00"}));
}

TEST_F(SettingsPeriodsTest, WithoutEndsEqualStartsAreRefused) {
  settings.PeriodsHaveEnd = false;
  // Without ends each period is a single start second, so a new start equal to an existing one
  // counts as an overlap.
  settings.Periods = {Period(8, 0, 8, 0)};
  EXPECT_FALSE(Find<QTimeEdit>("dtpTo").isEnabled());
  EXPECT_EQ(Add(8, 0, 20, 0), QStringList{kOverlap});
  EXPECT_TRUE(Add(9, 0, 20, 0).isEmpty());
  EXPECT_EQ(Rows(List()), QStringList({"08:00:00", "09:00:00"}));
}

TEST_F(SettingsPeriodsTest, TickingEndsDerivesThemFromTheNextStart) {
  struct Case {
    std::vector<TPeriod> Starts;
    QStringList Rows;
  };
  // Ticking cbTo gives each start an end one second before the next start, and the last end wraps
  // around to the first start. Starts 18:00 and 06:00 become 06:00–17:59:59 and 18:00–05:59:59,
  // with the rows sorted by start.
  for (const Case& example : {Case{{Period(0, 0, 0, 0), Period(12, 0, 0, 0)},
                                   {"00:00:00 - 11:59:59", "12:00:00 - 23:59:59"}},
                              Case{{Period(18, 0, 0, 0), Period(6, 0, 0, 0)},
                                   {"06:00:00 - 17:59:59", "18:00:00 - 05:59:59"}}}) {
    ResetForm();
    settings.PeriodsHaveEnd = false;
    settings.Periods = example.Starts;
    Form();
    Click("cbTo");
    EXPECT_EQ(Rows(List()), example.Rows);
    EXPECT_TRUE(Find<QTimeEdit>("dtpTo").isEnabled());
    Click("cbTo");
    // Unticking drops the ends again; left(8) keeps only the hh:mm:ss start of each expected row.
    EXPECT_EQ(Rows(List()), QStringList({example.Rows[0].left(8), example.Rows[1].left(8)}));
  }
}

TEST_F(SettingsPeriodsTest, GenerationByIntervalOrCountEndsExactlyAndRefusesWhatCannotEnd) {
  settings.Periods = {Period(7, 0, 9, 0)};
  // A zero interval would never advance, so it is refused and the list is kept.
  SetTime("dtpInterval", 0, 0);
  EXPECT_EQ(ClickAnswering("BitBtn6"), QStringList{"Интервалът трябва да е по-дълъг от 00:00:00."});
  EXPECT_EQ(Rows(List()), QStringList{"07:00:00 - 09:00:00"});

  SetTime("dtpInterval", 1, 0);
  // The periods made by hand go only when the user says so.
  const QStringList replace{"Генерираните периоди ще заменят сегашните (1). Да бъдат ли заменени?"};
  // The same question comes with either answer: No keeps the hand-made period, Yes replaces it.
  EXPECT_EQ(ClickAnswering("BitBtn6", QMessageBox::No), replace);
  EXPECT_EQ(Rows(List()), QStringList{"07:00:00 - 09:00:00"});
  EXPECT_EQ(ClickAnswering("BitBtn6", QMessageBox::Yes), replace);
  const QStringList hourly = Rows(List());
  // A one-hour interval over the day gives 24 starts, from 00:00 to 23:00. Generated periods have
  // no ends, so cbTo comes out unticked.
  ASSERT_EQ(hourly.size(), 24);
  EXPECT_EQ(hourly.front(), "00:00:00");
  EXPECT_EQ(hourly.back(), "23:00:00");
  EXPECT_FALSE(Find<QCheckBox>("cbTo").isChecked());

  Click("rbPeriods");
  // Zero, text that is not a number and counts above 1440 are all refused, and the hourly list
  // stays.
  for (const char* refused : {"0", "abc", "86400"}) {
    Type("edPeriods", QString::fromLatin1(refused));
    EXPECT_EQ(ClickAnswering("BitBtn6"), QStringList{"Броят на периодите трябва да е цяло число от 1 до 1440."})
        << refused;
  }
  EXPECT_EQ(Rows(List()), hourly);
  Type("edPeriods", QStringLiteral("4"));
  ClickAnswering("BitBtn6", QMessageBox::Yes);
  // A count of 4 gives starts at 00:00:00, then 05:59:59, 11:59:59 and 17:59:59, each one second
  // short of a six-hour mark.
  EXPECT_EQ(Rows(List()), QStringList({"00:00:00", "05:59:59", "11:59:59", "17:59:59"}));

  SetTime("dtpBegin", 12, 0);
  SetTime("dtpEnd", 11, 0);
  // An end of generation before its beginning is refused with its own message.
  EXPECT_EQ(ClickAnswering("BitBtn6"), QStringList{"Краят на автоматичното генериране трябва да е след началото му."});
}

// Each period is a line of the settings file and a step of every schedule
// tick: one a minute is the most the dialog makes or takes.
TEST_F(SettingsPeriodsTest, NoMoreThanOnePeriodAMinute) {
  const QStringList tooMany{"Периодите могат да бъдат най-много 1440 (по един на минута)."};
  // 86400 / 59 is about 1464, more than 1440, so nothing is generated.
  SetTime("dtpInterval", 0, 0, 59);
  EXPECT_EQ(ClickAnswering("BitBtn6"), tooMany);
  EXPECT_EQ(List().topLevelItemCount(), 0);
  // One minute gives exactly 86400 / 60 = 1440 periods, the most allowed, so one more added by
  // hand is refused.
  SetTime("dtpInterval", 0, 1);
  EXPECT_TRUE(ClickAnswering("BitBtn6").isEmpty());
  EXPECT_EQ(List().topLevelItemCount(), 1440);
  EXPECT_EQ(Add(23, 59, 0, 0), tooMany);
  EXPECT_EQ(List().topLevelItemCount(), 1440);
  ASSERT_TRUE(ClickAnswering("btnOK").isEmpty());
  EXPECT_EQ(Form().Choice().Settings.Periods.size(), 1440u);

  // An older file may hold more: the dialog says so instead of storing them.
  ResetForm();
  settings.PeriodsHaveEnd = false;
  settings.Periods.clear();
  // 2000 starts 40 seconds apart cover 80000 seconds, within one day but over the cap, so OK
  // refuses them instead of storing them.
  for (int second = 0; second < 2000 * 40; second += 40) settings.Periods.push_back({periods::TimeOfSecond(second), 0});
  EXPECT_EQ(ClickAnswering("btnOK"), tooMany);
  EXPECT_FALSE(Accepted());
}

TEST_F(SettingsPeriodsTest, OkStoresTheRowsInOrderWithTheirEndsOrDerivedOnes) {
  settings.Periods = {Period(18, 0, 20, 0), Period(6, 0, 7, 30)};
  Add(12, 0, 13, 0);
  ASSERT_TRUE(ClickAnswering("btnOK").isEmpty());
  ASSERT_TRUE(Accepted());
  // Rows are stored sorted by start, whatever order they were given or added in.
  EXPECT_EQ(Form().Choice().Settings.Periods,
            std::vector<TPeriod>({Period(6, 0, 7, 30), Period(12, 0, 13, 0), Period(18, 0, 20, 0)}));

  ResetForm();
  settings.PeriodsHaveEnd = false;
  settings.Periods = {Period(12, 0, 0, 0), Period(0, 0, 0, 0)};
  ASSERT_TRUE(ClickAnswering("btnOK").isEmpty());
  // Without ends OK stores derived ends: the 00:00 start ends at 11:59:59, and the last start,
  // 12:00, stores -platform::kOneSecond, the end the list shows as 23:59:59.
  std::vector<TPeriod> derived{{0, periods::TimeOfSecond(12 * 3600 - 1)},
                               {periods::TimeOfSecond(12 * 3600), -platform::kOneSecond}};
  EXPECT_EQ(Form().Choice().Settings.Periods, derived);
}

TEST_F(SettingsPeriodsTest, DeleteAsksFirst) {
  settings.Periods = {Period(8, 0, 9, 0)};
  Form();
  // The first row is current from the start, so Delete works without a click.
  EXPECT_EQ(List().currentItem(), List().topLevelItem(0));
  EXPECT_EQ(ClickAnswering("btnDel", QMessageBox::No), QStringList{"Изтриване на реда?"});
  EXPECT_EQ(List().topLevelItemCount(), 1);
  ClickAnswering("btnDel", QMessageBox::Yes);
  EXPECT_EQ(List().topLevelItemCount(), 0);
  // With no row left, Delete and Change are disabled.
  EXPECT_FALSE(Find<QAbstractButton>("btnDel").isEnabled());
  EXPECT_FALSE(Find<QAbstractButton>("btnEdit").isEnabled());
}

TEST_F(SettingsPeriodsTest, KeysInThePickersAndTheListPressTheirButtons) {
  settings.Periods = {Period(8, 0, 9, 0)};
  // Tab 1 holds the pickers; the window must be active for key clicks to reach the focused widget.
  Find<QTabWidget>("PageControl1").setCurrentIndex(1);
  Form().activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&Form()));
  QTimeEdit& from = Find<QTimeEdit>("dtpFrom");
  from.setFocus();
  SetTime("dtpFrom", 10, 0);
  SetTime("dtpTo", 11, 0);
  // Insert in a picker presses Add.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Insert);
  EXPECT_EQ(Rows(List()), QStringList({"08:00:00 - 09:00:00", "10:00:00 - 11:00:00"}));

  List().setCurrentItem(List().topLevelItem(0));
  from.setFocus();
  SetTime("dtpFrom", 7, 0);
  // Return in a picker presses Change for the current row, not the dialog's OK, so the dialog
  // stays open.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  EXPECT_EQ(Rows(List()), QStringList({"07:00:00 - 09:00:00", "10:00:00 - 11:00:00"}));
  EXPECT_FALSE(Accepted());

  List().setFocus();
  TMessageBoxAnswers boxes(QMessageBox::Yes);
  // Delete on the list asks the same question as the Delete button.
  QTest::keyClick(&List(), Qt::Key_Delete);
  EXPECT_EQ(boxes.Texts, QStringList{"Изтриване на реда?"});
  EXPECT_EQ(List().topLevelItemCount(), 1);
}

}  // namespace
