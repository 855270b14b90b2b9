/*
 * Tests how the archiver schedules its runs: the fixture's clock stands at 10:00 on a fixed day,
 * one source file waits, and Make gives a single period 08:00-12:00, so the window is open at the
 * start. Each test moves the clock by changing `now`, calls SchedulerTick or another entry point,
 * and then reads what the recording view shows and which files appeared in the archive folder.
 * Options must be set before Make, because Make's call to Archiver builds the archiver from them
 * once. Table tests call Remake and clear the folder so that each case starts fresh.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/DateTime.h"
#include "platform/FileFacts.h"
#include "runs/ArchiverFixture.h"

namespace {

constexpr TDateTime kSecond = platform::kOneSecond;
const TDateTime kToday = platform::EncodeDateTime({2026, 3, 10, 0, 0, 0, 0});

// Whole numbers count days here, so kToday - 1 + Clock(9, 0) is 09:00 the day before; Clock(10, 0)
// is 36000 * kSecond.
TDateTime Clock(int hour, int minute, int second = 0) { return (hour * 3600 + minute * 60 + second) * kSecond; }

class ArchiverScheduleTest : public ArchiverFixture {
 protected:
  ArchiverScheduleTest() {
    // 10:00 lies inside the 08:00-12:00 period, so a run becomes due WaitSeconds after Start.
    now = kToday + Clock(10, 0);
    testsupport::WriteFile(source + "a.txt", "some text");
  }
  // The archiver with the period 08:00-12:00, made after the test set its options.
  TArchiver& Make() {
    // The first call to Archiver creates the instance from the fixture's options, so a test that
    // changes options has to do it before calling Make.
    Archiver().Settings.Periods = {{Clock(8, 0), Clock(12, 0)}};
    return Archiver();
  }
  bool MadeArchive(const char* name) const { return platform::FileExists(archive + name); }
};

TEST_F(ArchiverScheduleTest, OpenWindowRunsWaitSecondsAfterTheStart) {
  // A finished archive from yesterday means this run's archive is named Data02.
  PlaceArchive("Data01.zip", kToday - 1 + Clock(9, 0));
  TArchiver& archiver = Make();
  archiver.Start();
  EXPECT_TRUE(view.scheduleTimer);
  // WaitSeconds is 60 in the fixture, so the run is due at 10:00:00 + 60 s = 10:01:00.
  EXPECT_NEAR(archiver.TimeToRun(), 60 * kSecond, 1e-9);
  EXPECT_EQ(view.startTime, "10.03.2026 10:01:00");
  EXPECT_EQ(view.remaining, "00:01:00");

  now += 30 * kSecond;
  archiver.SchedulerTick();
  EXPECT_EQ(view.remaining, "00:00:30");
  EXPECT_FALSE(MadeArchive("Data02.zip"));

  now += 25 * kSecond;
  archiver.SchedulerTick();
  // At 55 seconds after the start, 5 seconds remain, which falls within the blinking last ten.
  EXPECT_TRUE(view.countdownBlinking);  // the last ten seconds

  now += 5 * kSecond;
  archiver.SchedulerTick();
  // The run is made exactly when the 60 seconds are up, and its BEGIN line carries the planned
  // moment.
  ASSERT_TRUE(MadeArchive("Data02.zip"));
  EXPECT_NE(ReadLog("Data02.log").find("BEGIN 10-03-2026  10:01:00"), std::string::npos);
  EXPECT_EQ(archiver.ExtraDelay(), 0);
  EXPECT_TRUE(view.scheduleTimer);
  EXPECT_TRUE(view.commands[ArchiverCommand::Run]);
  EXPECT_TRUE(view.commands[ArchiverCommand::Pause]);
  EXPECT_FALSE(view.commands[ArchiverCommand::Stop]);
  EXPECT_EQ(view.shutdownQuestions, 0);
}

TEST_F(ArchiverScheduleTest, PauseStopsTheTimerAndResumingWaitsAgain) {
  PlaceArchive("Data01.zip", kToday - 1 + Clock(9, 0));
  TArchiver& archiver = Make();
  archiver.Start();
  archiver.SetPaused(true);
  EXPECT_FALSE(view.scheduleTimer);
  EXPECT_EQ(view.remaining, "пауза");
  EXPECT_TRUE(view.countdownBlinking);
  EXPECT_EQ(view.hints.back(), "Архивирането е спряно!");
  EXPECT_EQ(view.traySet, TrayIconSet::Attention);
  EXPECT_TRUE(view.trayCycling);
  EXPECT_TRUE(archiver.WaitPending());

  // Resuming does not keep the old plan: the wait of WaitSeconds starts again from the moment of
  // resuming.
  now += Clock(1, 0);  // an hour later the window is still open
  archiver.SetPaused(false);
  EXPECT_TRUE(view.scheduleTimer);
  EXPECT_FALSE(view.countdownBlinking);
  EXPECT_EQ(view.traySet, TrayIconSet::Normal);
  EXPECT_FALSE(view.trayCycling);
  archiver.SchedulerTick();
  // 11:00:00 + 60 s, counted from the resume and not from the start at 10:00.
  EXPECT_EQ(view.startTime, "10.03.2026 11:01:00");
  EXPECT_FALSE(MadeArchive("Data02.zip"));
}

TEST_F(ArchiverScheduleTest, HidingWhilePausedAsksForAttention) {
  TArchiver& archiver = Make();
  view.visible = true;
  archiver.Start();
  archiver.SetPaused(true);
  // While the window is shown, pausing leaves the tray as it is; only hiding the window turns it
  // to Attention.
  EXPECT_EQ(view.traySet, TrayIconSet::Normal);  // nobody looks at the tray now
  view.visible = false;
  archiver.MainWindowHidden();
  EXPECT_EQ(view.hints.back(), "Архивирането е спряно!");
  EXPECT_EQ(view.traySet, TrayIconSet::Attention);
  view.visible = true;
  archiver.MainWindowShown();
  EXPECT_EQ(view.traySet, TrayIconSet::Normal);
  EXPECT_EQ(view.hints.back(), "Nolt 2");
}

// Describes one state the archive folder can be in at start-up and the single balloon that state
// should raise.
struct StartupCase {
  const char* name;
  TDateTime newestCreated;
  const char* newestName;  // an archive, or a log alone
  bool unfinished;
  const char* warning;  // empty: no balloon
};

TEST_F(ArchiverScheduleTest, StartupChecksWarnOnce) {
  const StartupCase cases[] = {
      {"recent archive", kToday + Clock(9, 0), "Data01.zip", false, ""},
      {"overdue archive", kToday - 2 + Clock(9, 0), "Data01.zip", false,
       "Последният архив е създаден преди повече от 24 часа!"},
      {"last run made no archive", kToday + Clock(9, 0), "Data01.log", false,
       "Последният архив не е бил създаден успешно!"},
      {"last run never ended", kToday + Clock(9, 0), "Data01.zip", true,
       "Последният архив не е бил създаден успешно!"},
  };
  // Each case starts from an empty archive folder and a fresh archiver, so balloons from earlier
  // cases cannot leak in.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Remake();
    std::filesystem::remove_all(archive);
    mkdir(archive.c_str(), 0700);
    const std::string newest = archive + c.newestName;
    if (std::string(c.newestName).ends_with(".zip")) {
      PlaceArchive(c.newestName, c.newestCreated);
      // A log with a BEGIN line but no END line marks a run that never ended, even though its
      // archive exists.
      if (c.unfinished) testsupport::WriteFile(archive + "Data01.log", LogBeginLine(c.newestCreated) + "\r\n");
      platform::SetLastWriteTime(newest, c.newestCreated);
    } else {
      // A complete log with no archive next to it marks a run that made no archive.
      testsupport::WriteFile(newest, LogBeginLine(c.newestCreated) + "\r\n" + LogEndLine(c.newestCreated));
      platform::SetLastWriteTime(newest, c.newestCreated);
    }
    TArchiver& archiver = Make();
    archiver.Settings.Periods = {{Clock(18, 0), Clock(20, 0)}};  // far ahead: no run due
    archiver.Start();
    // A second tick must not repeat the warning: each case allows at most one balloon.
    archiver.SchedulerTick();
    archiver.SchedulerTick();
    EXPECT_TRUE(archiver.StartupChecksDone());
    if (*c.warning == '\0') {
      EXPECT_TRUE(view.balloons.empty());
      EXPECT_EQ(view.traySet, TrayIconSet::Normal);
      continue;
    }
    ASSERT_EQ(view.balloons.size(), 1u);
    EXPECT_EQ(view.balloons[0].title, "Внимание!");
    EXPECT_EQ(view.balloons[0].text, c.warning);
    EXPECT_EQ(view.balloons[0].icon, BalloonIcon::Warning);
    // The warning balloon stays for 60 seconds, and the tray keeps asking for attention after it
    // closes.
    EXPECT_EQ(view.balloons[0].seconds, 60);
    EXPECT_EQ(view.traySet, TrayIconSet::Attention);
    EXPECT_TRUE(view.trayCycling);
    EXPECT_EQ(view.hints.back(), "Грешка при последното архивиране");
  }
}

TEST_F(ArchiverScheduleTest, WithoutPeriodsTheWindowOpensAndNothingIsDue) {
  TArchiver& archiver = Make();
  archiver.Settings.Periods.clear();
  archiver.Start();
  archiver.SchedulerTick();
  archiver.SchedulerTick();
  // With no periods the archiver shows its main window once, since nothing can be planned.
  EXPECT_EQ(view.mainWindowShown, 1);
  // Pause was never pressed.
  EXPECT_EQ(view.startTime, "Неконфигурирано");
  EXPECT_EQ(view.remaining, "Неконфигурирано");
  EXPECT_FALSE(MadeArchive("Data01.zip"));
  // Periods taken away in the settings leave no planned time behind.
  archiver.Settings.Periods = {{Clock(2, 0), Clock(6, 0)}};
  // Confirming the settings plans again; removing the periods afterwards must clear the planned
  // start and the countdown.
  archiver.SettingsConfirmed();
  ASSERT_NE(view.remaining, "Неконфигурирано");
  archiver.Settings.Periods.clear();
  archiver.SettingsConfirmed();
  EXPECT_EQ(view.startTime, "Неконфигурирано");
  EXPECT_EQ(view.remaining, "Неконфигурирано");
}

TEST_F(ArchiverScheduleTest, StartArgumentMakesTheDueRunThenItsOwnAndCloses) {
  TArchiver& archiver = Make();
  archiver.StartupArchiveRequested = true;
  // With WaitSeconds at 0 the regular run is due at once, and the tick one second later makes it
  // at 10:00:01.
  archiver.Settings.WaitSeconds = 0;
  archiver.Start();
  now += kSecond;
  archiver.SchedulerTick();
  EXPECT_TRUE(MadeArchive("Data01.zip"));  // the regular run, due at once
  // The start-up run comes after the regular one and takes the next name; only then is the program
  // closed.
  EXPECT_TRUE(MadeArchive("Data02.zip"));  // the start-up run
  EXPECT_NE(ReadLog("Data01.log").find("BEGIN 10-03-2026  10:00:01"), std::string::npos);
  EXPECT_EQ(view.programClosed, 1);
}

TEST_F(ArchiverScheduleTest, ARunWithoutAFolderUsesItsPeriodAndTheStartupArchiveEnds) {
  TArchiver& archiver = Make();
  archiver.Settings.ArchiveFolder = dir / "unmounted/";
  archiver.Settings.WaitSeconds = 0;
  archiver.StartupArchiveRequested = true;
  archiver.Start();
  // Five ticks, one second apart, show whether the failed regular run would be retried on every
  // tick.
  for (int tick = 0; tick < 5; ++tick) {
    now += kSecond;
    archiver.SchedulerTick();
  }
  // The regular run failed once and is not retried every second; then the
  // start-up run was made (and failed) and the program was told to end.
  EXPECT_EQ(view.balloons.size(), 2u);
  EXPECT_EQ(view.programClosed, 1);
  EXPECT_EQ(archiver.LastRun().Outcome(), TRunOutcome::NoArchive);
  EXPECT_GT(archiver.TimeToRun(), 0);
  // Today's failed run is not repeated, so the next start is the next opening of the period, 08:00
  // tomorrow.
  EXPECT_EQ(view.startTime, "11.03.2026 08:00:00");
  // The archiver must not create a missing archive folder.
  EXPECT_FALSE(platform::GetFileFacts(dir / "unmounted"));
}

TEST_F(ArchiverScheduleTest, OnlyARegularRunLeadsToTheShutdownQuestion) {
  bool shutdownRequested = false;
  options.RequestShutdown = [&] {
    shutdownRequested = true;
    return true;
  };
  TArchiver& archiver = Make();
  archiver.ShutDownAfterRegularRun = true;
  // 07:00 lies outside the period, so the manual run made at this time is not a regular run.
  now = kToday + Clock(7, 0);
  archiver.Start();
  archiver.RunArchive(archiver.ManualRunComment());
  EXPECT_EQ(view.shutdownQuestions, 0);
  platform::SetLastWriteTime(archive + "Data01.zip", now);  // made by the test's clock

  now = kToday + Clock(10, 0);
  archiver.Settings.WaitSeconds = 0;
  archiver.SettingsConfirmed();
  // The user declines the question, so the system is never asked and the program keeps running.
  view.shutdownAnswer = false;
  now += kSecond;
  archiver.SchedulerTick();
  EXPECT_EQ(view.shutdownQuestions, 1);
  EXPECT_EQ(view.programClosed, 0);
  EXPECT_FALSE(shutdownRequested);
}

// The program ends only when the system took the request; a refusal (polkit
// says no, there is no systemd) leaves it making archives, and says so.
TEST_F(ArchiverScheduleTest, AConfirmedShutdownEndsTheProgramOnlyWhenTheSystemTookIt) {
  const std::string refusal = "Системата не разреши изключването на компютъра. Програмата продължава да създава архиви.";
  // Remake drops the old archiver, so the RequestShutdown set below applies to the archiver that
  // Make builds next.
  for (const bool accepted : {true, false}) {
    SCOPED_TRACE(accepted);
    Remake();
    std::filesystem::remove_all(archive);
    mkdir(archive.c_str(), 0700);
    int shutdownRequests = 0;
    options.RequestShutdown = [&] {
      ++shutdownRequests;
      return accepted;
    };
    TArchiver& archiver = Make();
    archiver.ShutDownAfterRegularRun = true;
    view.shutdownAnswer = true;
    archiver.Start();
    // Sixty seconds is WaitSeconds, so this tick makes the regular run that leads to the question.
    now += 60 * kSecond;
    archiver.SchedulerTick();
    EXPECT_TRUE(MadeArchive("Data01.zip"));
    EXPECT_EQ(shutdownRequests, 1);
    EXPECT_EQ(view.programClosed, accepted ? 1 : 0);
    if (accepted) continue;
    EXPECT_EQ(view.LastStatus().text, refusal);
    EXPECT_TRUE(view.LastStatus().red);
    ASSERT_FALSE(view.balloons.empty());
    EXPECT_EQ(view.balloons.back().text, refusal);
    EXPECT_EQ(view.traySet, TrayIconSet::Attention);
    // After a refusal the schedule keeps running, so later runs still happen.
    EXPECT_TRUE(view.scheduleTimer);
  }
}

TEST_F(ArchiverScheduleTest, SpaceFiguresAreComputedAtMostOnceAMinute) {
  TArchiver& archiver = Make();
  archiver.Settings.Periods = {{Clock(18, 0), Clock(20, 0)}};
  archiver.Start();
  const int afterStart = freeQueries;
  now += 10 * kSecond;
  archiver.SchedulerTick();
  archiver.SchedulerTick();
  // Ticks within a minute of the last figure reuse it and do not query the free space again.
  EXPECT_EQ(freeQueries, afterStart);
  now += 61 * kSecond;
  archiver.SchedulerTick();
  // 71 seconds after the start the figure is older than a minute, so the tick queries once more.
  EXPECT_EQ(freeQueries, afterStart + 1);
  // Passing true forces a new query even though the figure is only fresh.
  archiver.RefreshSchedule(true);
  EXPECT_EQ(freeQueries, afterStart + 2);
}

TEST_F(ArchiverScheduleTest, DeletingAnArchiveTakesItsFilesAndDelaysADueRun) {
  PlaceArchive("Data01.zip", kToday - 2 + Clock(9, 0));
  PlaceArchive("Data02.zip", kToday + Clock(9, 0));
  testsupport::WriteFile(archive + "Data02.z01", "volume");
  TArchiver& archiver = Make();
  archiver.Start();
  now += Clock(0, 30);
  archiver.SchedulerTick();  // the window is served
  // Entries are listed oldest first, so index 1 is Data02.zip, the archive with the volume
  // Data02.z01.
  const tNoltItem newest = archiver.Catalogue().Entries()[1].Item;
  EXPECT_EQ(archiver.DeleteQuestion(newest), "Изтриване на архива " + archive + "Data02.zip?");
  EXPECT_FALSE(archiver.DeleteArchive(newest));
  EXPECT_FALSE(MadeArchive("Data02.zip"));
  EXPECT_FALSE(MadeArchive("Data02.z01"));
  // The deletion removes the archive's volume and log together with the archive itself, and the
  // catalogue and totals shrink to one entry.
  EXPECT_FALSE(MadeArchive("Data02.log"));
  EXPECT_EQ(archiver.Catalogue().Entries().size(), 1u);
  EXPECT_EQ(view.totals.FileCount, " Файлове: 1");
  // Now the window is open again, and its run waits WaitSeconds.
  EXPECT_EQ(view.startTime, "10.03.2026 10:31:00");
}

TEST_F(ArchiverScheduleTest, FolderChangesAreFollowedOnlyWhileTheWindowIsShown) {
  TArchiver& archiver = Make();
  archiver.Start();
  PlaceArchive("Data01.zip", kToday + Clock(9, 0));
  // While the window is hidden, a change in the folder is ignored and the catalogue stays empty.
  archiver.FolderChanged();
  EXPECT_TRUE(archiver.Catalogue().Empty());
  view.visible = true;
  // Once the window is shown, the same notice rescans the folder and updates the totals.
  archiver.FolderChanged();
  EXPECT_EQ(archiver.Catalogue().Entries().size(), 1u);
  EXPECT_EQ(view.totals.FileCount, " Файлове: 1");
}

}  // namespace
