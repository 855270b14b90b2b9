/*
 * Drives the built program as a whole process, each test inside a TProgramWorld of its own: the
 * test sets up archiving or a schedule through the world, then starts copies with TRunningCopy
 * when they must stay in the background, or with Run when they must end, and checks exit codes,
 * run times, the files in the archive folder and the shutdown log. Tests that need a window take a
 * TVirtualDisplay and skip when Xvfb is missing. Archives are checked with the unzip tool. The
 * sync checks preload a library that writes each synced path and its size to a log.
 */
#include <gtest/gtest.h>

#include <signal.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QThread>

#include "app/ProgramProcess.h"
#include "app/VirtualDisplay.h"

using namespace std::chrono_literals;

TEST(ProgramProcess, WithoutANotificationAreaTheWindowStaysReachable) {
  // The display lives for the whole test, so the copies started on it can reach it until the test
  // ends.
  const TVirtualDisplay display;
  if (!display.Ready()) GTEST_SKIP() << "Xvfb is not available";
  const TProgramWorld world;
  TRunningCopy first(world, {}, display.Name());
  // The helpers find the window by this exact title, so it must match what the program shows.
  const QString title = QStringLiteral("Corvalen Nolt 2");
  // Without a notification area the window is shown at start.
  ASSERT_TRUE(display.WaitForWindowMapped(title, true, 30s));
  // Its close box minimises it instead of hiding it where nothing could
  // bring it back.
  ASSERT_EQ(QProcess::execute(QStringLiteral("python3"),
                              {QStringLiteral(CLOSE_WINDOW_SCRIPT), display.Name(), display.WindowId(title)}),
            0);
  // The wait for the window to become unmapped must run out after 3 s, and the first copy must
  // still be running after the close.
  EXPECT_FALSE(display.WaitForWindowMapped(title, false, 3s));
  EXPECT_EQ(first.Process().state(), QProcess::Running);

  // A second copy hands over and ends.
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
  // A delay value that cannot be read counts as no delay, so this run is the baseline and must end
  // within a second.
  ASSERT_EQ(world.Run({QStringLiteral("STARTDELAY=abc")}, 10s), 0);
  const qint64 withoutDelay = clock.restart();
  ASSERT_EQ(world.Run({QStringLiteral("STARTDELAY=1")}, 10s), 0);
  const qint64 withDelay = clock.elapsed();
  EXPECT_LT(withoutDelay, 1000);
  EXPECT_GE(withDelay, 1000);
  // The margin allows for start-up cost: with 250 ms without the delay and 1300 ms with it, the
  // difference is 1050, which passes; anything under 700 means the delay was not waited.
  EXPECT_GE(withDelay - withoutDelay, 700);
  EXPECT_EQ(first.Process().state(), QProcess::Running);
}

TEST(ProgramProcess, TerminationEndsWithoutAQuestionAndKeepsTheWindowState) {
  // Each signal gets a fresh world, so the WindowState key is only found if this run wrote it.
  for (const int signal : {SIGTERM, SIGHUP}) {
    const TProgramWorld world;
    TRunningCopy copy(world);
    QProcess& program = copy.Process();
    ASSERT_TRUE(world.WaitUntilRunning(10s));
    // QProcess gives the process id as qint64, and kill needs a pid_t.
    kill(static_cast<pid_t>(program.processId()), signal);
    ASSERT_TRUE(program.waitForFinished(10000)) << "signal " << signal;
    // NormalExit means the program caught the signal and returned by itself; a death by the signal
    // would report CrashExit.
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
    // unzip -t checks every entry's CRC; exit code 0 means the archive is whole.
    EXPECT_EQ(testsupport::RunCommand("unzip -tq " + testsupport::ShellQuote(archive)).exitCode, 0);
    const std::string comment = testsupport::RunCommand("unzip -z " + testsupport::ShellQuote(archive)).output;
    // The world's default locale C.UTF-8 has no language file, so the archive comment is the
    // Bulgarian start-up text.
    EXPECT_NE(comment.find("При стартиране"), std::string::npos) << comment;
  }
}

TEST(ProgramProcess, ArchivesAndLogsAreOnTheDiskBeforeTheProgramEnds) {
  // Archiver 0 makes a ZIP archive and archiver 1 a 7z archive, as the expected names below show.
  for (const char* archiverType : {"0", "1"}) {
    SCOPED_TRACE(archiverType);
    TProgramWorld world;
    world.ConfigureArchiving(true, std::string("Архиватор=") + archiverType + "\r\n");
    // ArchiveFolder ends in archive/, so the spy log lies in the world folder beside it.
    const std::string spyLog = world.ArchiveFolder() + "../fsync.log";
    world.SetVariable(QStringLiteral("LD_PRELOAD"), QStringLiteral(FSYNC_SPY_LIBRARY));
    world.SetVariable(QStringLiteral("FSYNC_SPY_LOG"), QString::fromStdString(spyLog));
    ASSERT_EQ(world.Run({QStringLiteral("START")}, 30s), 0);

    // Each was forced to the disk once it had its final size (a ZIP archive
    // under the temporary name it is renamed from); the folder too, so the
    // names stand after a power cut.
    const std::string synced = testsupport::ReadFile(spyLog);
    // The path is escaped so that its dots and other characters match only themselves in the
    // pattern.
    const QString folder = QRegularExpression::escape(QString::fromStdString(world.ArchiveFolder()));
    const QString archive = archiverType[0] == '0' ? QStringLiteral("Data01.zip") : QStringLiteral("Data01.7z");
    for (const QString& name : {archive, QStringLiteral("Data01.log")}) {
      const QFileInfo file(QString::fromStdString(world.ArchiveFolder()) + name);
      ASSERT_TRUE(file.exists()) << name.toStdString();
      // One line of the log: folder, name, an optional suffix of eight hex digits plus .tmp, a tab
      // and the file's final size; with a size of 2048 and the suffix .1a2b3c4d.tmp, the line
      // reads "<folder>Data01.zip.1a2b3c4d.tmp\t2048". The multiline option lets ^ and $ match at
      // every line.
      const QRegularExpression line(QStringLiteral("^%1%2(\\.[0-9a-f]{8}\\.tmp)?\\t%3$")
                                        .arg(folder, QRegularExpression::escape(name))
                                        .arg(file.size()),
                                    QRegularExpression::MultilineOption);
      EXPECT_TRUE(line.match(QString::fromStdString(synced)).hasMatch()) << name.toStdString() << "\n" << synced;
    }
    // The folder itself is logged without its trailing slash, followed by a tab.
    EXPECT_NE(synced.find(world.ArchiveFolder().substr(0, world.ArchiveFolder().size() - 1) + "\t"),
              std::string::npos)
        << synced;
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
    // The configuration file is written only when a language is to be stored, and it then holds
    // just this one [General] key.
    if (*c.stored != '\0') testsupport::WriteFile(world.ConfigFile(), std::string("[General]\nLanguage=") + c.stored + "\n");
    ASSERT_EQ(world.Run({QStringLiteral("START")}, 30s), 0) << c.stored << " " << c.locale;
    const std::string archive = world.ArchiveFolder() + "Data01.zip";
    const std::string comment = testsupport::RunCommand("unzip -z " + testsupport::ShellQuote(archive)).output;
    EXPECT_NE(comment.find(c.comment), std::string::npos) << c.stored << " " << c.locale << ": " << comment;
  }
}

TEST(ProgramProcess, AStartupArchiveThatCouldNotBeMadeEndsWithAFailureCode) {
  const TProgramWorld world;
  // Passing false leaves source/ empty, so the start-up run has nothing to pack.
  world.ConfigureArchiving(false);
  // Exit code 1 is expected: there is no archive, but the log of the run must still exist.
  EXPECT_EQ(world.Run({QStringLiteral("START")}, 30s), 1);
  EXPECT_FALSE(QFile::exists(QString::fromStdString(world.ArchiveFolder() + "Data01.zip")));
  EXPECT_TRUE(QFile::exists(QString::fromStdString(world.ArchiveFolder() + "Data01.log")));
}

TEST(ProgramProcess, AStartupArchiveWithoutASourceDiskEndsWithTheCodeOfErrors) {
  for (const char* archiverType : {"0", "1"}) {
    SCOPED_TRACE(archiverType);
    TProgramWorld world;
    world.ConfigureArchiving(true, std::string("Архиватор=") + archiverType + "\r\n");
    const std::string list = world.ProgramFolder() + "Nolt.lst";
    // A wildcard entry under a media folder that does not exist is added to the source list, ended
    // by CR LF like the lines already there.
    testsupport::WriteFile(
        list, testsupport::ReadFile(list) + world.ArchiveFolder() + "../media/rv-usb/Documents/*/*.*\r\n");
    // Exit code 2 means the archive was made but errors were found; the log names the missing
    // folder and still lists notes.txt from source/.
    EXPECT_EQ(world.Run({QStringLiteral("START")}, 30s), 2);
    const std::string log = testsupport::ReadFile(world.ArchiveFolder() + "Data01.log");
    EXPECT_NE(log.find("/media/rv-usb/Documents/ - Not found\r\n"), std::string::npos) << log;
    EXPECT_NE(log.find("notes.txt"), std::string::npos) << log;
    EXPECT_NE(log.find("Found 1 errors!"), std::string::npos) << log;
  }
}

TEST(ProgramProcess, AStartupArchiveWithoutItsFolderEndsAtOnceAndMakesNone) {
  const TProgramWorld world;
  world.ConfigureArchiving();
  // Without its archive folder, the run must end with code 1 within 15 s and must not create the
  // folder again.
  QDir(QString::fromStdString(world.ArchiveFolder())).removeRecursively();  // the backup disk is not mounted
  QElapsedTimer clock;
  clock.start();
  EXPECT_EQ(world.Run({QStringLiteral("START")}, 30s), 1);
  EXPECT_LT(clock.elapsed(), 15000);
  EXPECT_FALSE(QFile::exists(QString::fromStdString(world.ArchiveFolder())));
}

TEST(ProgramProcess, StartAfterAnotherArgumentMakesNoArchive) {
  const TProgramWorld world;
  world.ConfigureArchiving();
  // START comes after another argument here, so it does not start a run; the copy stays open as a
  // running program.
  TRunningCopy copy(world, {QStringLiteral("STARTDELAY=1"), QStringLiteral("START")});
  ASSERT_TRUE(world.WaitUntilRunning(10s));
  // The one-time checks of the first schedule tick have passed.
  QThread::msleep(2000);
  EXPECT_EQ(copy.Process().state(), QProcess::Running);
  EXPECT_FALSE(QFile::exists(QString::fromStdString(world.ArchiveFolder() + "Data01.zip")));
  // The copy would run on by itself, so it is ended with SIGTERM.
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
  // The log must hold exactly one line: a single request to switch off.
  EXPECT_EQ(testsupport::ReadFile(world.ShutdownLog()), "shutdown\n");
  EXPECT_TRUE(QFile::exists(QString::fromStdString(world.ArchiveFolder() + "Data01.zip")));
}
