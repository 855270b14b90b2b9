#include <gtest/gtest.h>

#include <signal.h>

#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include "app/ProgramProcess.h"
#include "app/VirtualDisplay.h"

using namespace std::chrono_literals;

TEST(ProgramProcess, ASecondCopyShowsTheHiddenWindowOfTheFirst) {
  const TVirtualDisplay display;
  if (!display.Ready()) GTEST_SKIP() << "Xvfb is not available";
  const TProgramWorld world;
  TRunningCopy first(world, {}, display.Name());
  const QString title = QStringLiteral("Corvalen Nolt 2");
  // Without a notification area the window is shown at start.
  ASSERT_TRUE(display.WaitForWindowMapped(title, true, 30s));
  // Its close box only hides it.
  ASSERT_EQ(QProcess::execute(QStringLiteral("python3"),
                              {QStringLiteral(CLOSE_WINDOW_SCRIPT), display.Name(), display.WindowId(title)}),
            0);
  ASSERT_TRUE(display.WaitForWindowMapped(title, false, 30s));
  EXPECT_EQ(first.Process().state(), QProcess::Running);

  EXPECT_EQ(world.Run({}, 30s, display.Name()), 0);
  EXPECT_TRUE(display.WaitForWindowMapped(title, true, 30s));
}

TEST(ProgramProcess, ASecondCopyEndsAtOnceAfterItsStartDelay) {
  const TProgramWorld world;
  TRunningCopy first(world);
  ASSERT_TRUE(world.WaitUntilRunning(10s));

  // A second copy ends right after its delay, so its run time shows the delay.
  QElapsedTimer clock;
  clock.start();
  ASSERT_EQ(world.Run({QStringLiteral("STARTDELAY=abc")}, 10s), 0);
  const qint64 withoutDelay = clock.restart();
  ASSERT_EQ(world.Run({QStringLiteral("STARTDELAY=1")}, 10s), 0);
  const qint64 withDelay = clock.elapsed();
  EXPECT_LT(withoutDelay, 1000);
  EXPECT_GE(withDelay, 1000);
  EXPECT_GE(withDelay - withoutDelay, 700);
  EXPECT_EQ(first.Process().state(), QProcess::Running);
}

TEST(ProgramProcess, TerminationEndsWithoutAQuestionAndKeepsTheWindowState) {
  for (const int signal : {SIGTERM, SIGHUP}) {
    const TProgramWorld world;
    TRunningCopy copy(world);
    QProcess& program = copy.Process();
    ASSERT_TRUE(world.WaitUntilRunning(10s));
    kill(static_cast<pid_t>(program.processId()), signal);
    ASSERT_TRUE(program.waitForFinished(10000)) << "signal " << signal;
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    // An orderly end stores the window state, as a close does.
    EXPECT_NE(testsupport::ReadFile(world.ConfigFile()).find("WindowState=0"), std::string::npos) << signal;
  }
}

TEST(ProgramProcess, StartFirstMakesTheStartupArchiveAndEnds) {
  const struct {
    QStringList arguments;
    qint64 atLeastMilliseconds;
  } cases[] = {{{QStringLiteral("START")}, 0}, {{QStringLiteral("start"), QStringLiteral("STARTDELAY=1")}, 1000}};
  for (const auto& c : cases) {
    const TProgramWorld world;
    world.ConfigureArchiving();
    QElapsedTimer clock;
    clock.start();
    ASSERT_EQ(world.Run(c.arguments, 30s), 0) << c.arguments.join(' ').toStdString();
    EXPECT_GE(clock.elapsed(), c.atLeastMilliseconds);
    const std::string archive = world.ArchiveFolder() + "Data01.zip";
    EXPECT_EQ(testsupport::RunCommand("unzip -tq " + testsupport::ShellQuote(archive)).exitCode, 0);
    const std::string comment = testsupport::RunCommand("unzip -z " + testsupport::ShellQuote(archive)).output;
    EXPECT_NE(comment.find("При стартиране"), std::string::npos) << comment;
  }
}

TEST(ProgramProcess, TheRunSpeaksTheStoredLanguageElseTheOneOfTheLocale) {
  const struct {
    const char* stored;  // empty: none
    const char* locale;
    const char* comment;
  } cases[] = {{"", "en_GB.UTF-8", "Archive at start-up "},
               {"BLG", "en_GB.UTF-8", "При стартиране "},
               {"ENG", "C.UTF-8", "Archive at start-up "}};
  for (const auto& c : cases) {
    TProgramWorld world;
    world.ConfigureArchiving();
    world.Locale = c.locale;
    if (*c.stored != '\0') testsupport::WriteFile(world.ConfigFile(), std::string("[General]\nLanguage=") + c.stored + "\n");
    ASSERT_EQ(world.Run({QStringLiteral("START")}, 30s), 0) << c.stored << " " << c.locale;
    const std::string archive = world.ArchiveFolder() + "Data01.zip";
    const std::string comment = testsupport::RunCommand("unzip -z " + testsupport::ShellQuote(archive)).output;
    EXPECT_NE(comment.find(c.comment), std::string::npos) << c.stored << " " << c.locale << ": " << comment;
  }
}

TEST(ProgramProcess, AStartupArchiveThatCouldNotBeMadeEndsWithAFailureCode) {
  const TProgramWorld world;
  world.ConfigureArchiving(false);
  EXPECT_EQ(world.Run({QStringLiteral("START")}, 30s), 1);
  EXPECT_FALSE(QFile::exists(QString::fromStdString(world.ArchiveFolder() + "Data01.zip")));
  EXPECT_TRUE(QFile::exists(QString::fromStdString(world.ArchiveFolder() + "Data01.log")));
}

TEST(ProgramProcess, StartAfterAnotherArgumentMakesNoArchive) {
  const TProgramWorld world;
  world.ConfigureArchiving();
  TRunningCopy copy(world, {QStringLiteral("STARTDELAY=1"), QStringLiteral("START")});
  ASSERT_TRUE(world.WaitUntilRunning(10s));
  // The one-time checks of the first schedule tick have passed.
  QThread::msleep(2000);
  EXPECT_EQ(copy.Process().state(), QProcess::Running);
  EXPECT_FALSE(QFile::exists(QString::fromStdString(world.ArchiveFolder() + "Data01.zip")));
  kill(static_cast<pid_t>(copy.Process().processId()), SIGTERM);
  EXPECT_TRUE(copy.Process().waitForFinished(10000));
}

TEST(ProgramProcess, AfterARegularRunTheCountdownConfirmsAndSwitchesOff) {
  const TProgramWorld world;
  world.ConfigureRegularRunWithShutdown();
  TRunningCopy copy(world);
  // The run at the first tick, then the full countdown of 61 one-second ticks.
  ASSERT_TRUE(copy.Process().waitForFinished(90000));
  EXPECT_EQ(copy.Process().exitCode(), 0);
  EXPECT_EQ(testsupport::ReadFile(world.ShutdownLog()), "shutdown\n");
  EXPECT_TRUE(QFile::exists(QString::fromStdString(world.ArchiveFolder() + "Data01.zip")));
}
