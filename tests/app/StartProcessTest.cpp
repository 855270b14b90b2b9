// `nolt2 START` as cron, a timer or a shutdown meets it: told to end during
// its run, refused before its log, or started while the desktop copy runs.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

#include "app/ProgramProcess.h"
#include "support/RandomBytes.h"

using namespace std::chrono_literals;

namespace {

std::string SourceFolder(const TProgramWorld& world) { return world.ArchiveFolder() + "../source/"; }

// Enough for a run to last while a second process starts and reaches it,
// also where the packing uses every core of a quiet machine.
void AddLargeSources(const TProgramWorld& world) {
  for (int i = 0; i < 8; ++i) {
    testsupport::WriteFile(SourceFolder(world) + "large" + std::to_string(i) + ".bin", testsupport::RandomBytes(16 << 20, i));
  }
}

// Waits until a run writes its archive under a temporary name.
bool WaitForPacking(const TProgramWorld& world, std::chrono::milliseconds limit) {
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < limit.count()) {
    for (const auto& entry : std::filesystem::directory_iterator(world.ArchiveFolder())) {
      if (entry.path().extension() == ".tmp" && entry.file_size() > 0) return true;
    }
    QThread::msleep(10);
  }
  return false;
}

std::vector<std::string> Names(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(StartProcess, TerminationStopsARunAtOnceAndLeavesTheLastArchiveAsItWas) {
  for (const char* archiverType : {"0", "1"}) {
    SCOPED_TRACE(archiverType);
    TProgramWorld world;
    world.ConfigureArchiving(true, std::string("Архиватор=") + archiverType + "\r\n");
    ASSERT_EQ(world.Run({QStringLiteral("START")}, 30s), 0);
    const std::string good = world.ArchiveFolder() + (archiverType[0] == '0' ? "Data01.zip" : "Data01.7z");
    const std::string goodBytes = testsupport::ReadFile(good);
    AddLargeSources(world);

    QProcess program;
    program.setProcessEnvironment(world.Environment());
    program.start(QString::fromStdString(world.Executable()), {QStringLiteral("START")});
    ASSERT_TRUE(WaitForPacking(world, 30s));
    QElapsedTimer clock;
    clock.start();
    kill(static_cast<pid_t>(program.processId()), SIGTERM);
    ASSERT_TRUE(program.waitForFinished(30000));
    // A shutdown waits far longer before it kills.
    EXPECT_LT(clock.elapsed(), 5000);
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 1);
    const std::string log = world.ArchiveFolder() + "Data02.log";
    EXPECT_EQ(program.readAllStandardError().toStdString(),
              "Архивирането е прекратено. Не е създаден архив. (" + log + ")\n");

    const std::string written = testsupport::ReadFile(log);
    EXPECT_NE(written.find(" - Error: The program was told to end: the run was stopped\r\n"), std::string::npos)
        << written;
    EXPECT_NE(written.find("Found 1 errors!\r\n-"), std::string::npos) << written;
    std::vector<std::string> expected{"Data01.log", std::filesystem::path(good).filename(), "Data02.log"};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Names(world.ArchiveFolder()), expected);
    EXPECT_TRUE(testsupport::ReadFile(good) == goodBytes);
  }
}

TEST(StartProcess, AStartThatEndsWithoutAnArchiveSaysWhyOnStderrAndNothingElse) {
  TProgramWorld world;
  world.ConfigureArchiving();
  // The disk is not mounted.
  std::filesystem::remove_all(world.ArchiveFolder());
  TProgramWorld::Ended ended = world.RunToEnd({QStringLiteral("START")}, 30s);
  EXPECT_EQ(ended.exitCode, 1);
  EXPECT_EQ(ended.out, "");
  EXPECT_EQ(ended.err, "Папката с архивите " + world.ArchiveFolder() + " не съществува. Монтиран ли е дискът?\n");

  // Another run, of any user or program folder, writes into it.
  std::filesystem::create_directory(world.ArchiveFolder());
  const int other = open(world.ArchiveFolder().c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_EQ(flock(other, LOCK_EX | LOCK_NB), 0);
  ended = world.RunToEnd({QStringLiteral("START")}, 30s);
  close(other);
  EXPECT_EQ(ended.exitCode, 1);
  EXPECT_EQ(ended.err, "Папката с архивите " + world.ArchiveFolder() + " е заета от друго архивиране.\n");

  // A run made, and said so on stdout.
  ended = world.RunToEnd({QStringLiteral("START")}, 30s);
  EXPECT_EQ(ended.exitCode, 0);
  EXPECT_EQ(ended.out, world.ArchiveFolder() + "Data01.zip: В архива са добавени 1 файла\n");
  EXPECT_EQ(ended.err, "");
}

TEST(StartProcess, AFirstStartOfAnInstalledCopySaysToChooseAFolderNotToMountADisk) {
  TProgramWorld world;
  // Found by its own rule: the per-user folder, whose default archive folder
  // under the home was never made.
  world.UnsetVariable(QStringLiteral("NOLT2_HOME"));
  const TProgramWorld::Ended ended = world.RunToEnd({QStringLiteral("START")}, 30s);
  EXPECT_EQ(ended.exitCode, 1);
  EXPECT_EQ(ended.out, "");
  EXPECT_EQ(ended.err,
            "Още не е избрана папка за архивите. Изберете я в Настройки: \"Папка в която да се създават архивите\".\n");
}

TEST(StartProcess, AStartWhileTheProgramRunsIsMadeByTheRunningCopy) {
  TProgramWorld world;
  world.ConfigureArchiving();
  TRunningCopy desktop(world);
  ASSERT_TRUE(world.WaitUntilRunning(10s));
  // Cron gives no runtime folder, and may start the program by another name.
  world.UnsetVariable(QStringLiteral("XDG_RUNTIME_DIR"));
  const TProgramWorld::Ended ended = world.RunToEnd({QStringLiteral("START")}, 30s);
  EXPECT_EQ(ended.exitCode, 0) << ended.err;
  EXPECT_EQ(ended.out, world.ArchiveFolder() + "Data01.zip: В архива са добавени 1 файла\n");
  const std::string comment =
      testsupport::RunCommand("unzip -z " + testsupport::ShellQuote(world.ArchiveFolder() + "Data01.zip")).output;
  EXPECT_NE(comment.find("Ръчно създаден архив"), std::string::npos) << comment;
  EXPECT_EQ(desktop.Process().state(), QProcess::Running);

  // A second START during the running copy's run: it says the run is going.
  AddLargeSources(world);
  QProcess first;
  first.setProcessEnvironment(world.Environment());
  first.start(QString::fromStdString(world.Executable()), {QStringLiteral("START")});
  ASSERT_TRUE(WaitForPacking(world, 30s));
  const TProgramWorld::Ended refused = world.RunToEnd({QStringLiteral("start")}, 30s);
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_EQ(refused.err, "Вече тече архивиране; нов архив не е създаден.\n");
  ASSERT_TRUE(first.waitForFinished(60000));
  EXPECT_EQ(first.exitCode(), 0);
  EXPECT_TRUE(QFile::exists(QString::fromStdString(world.ArchiveFolder() + "Data02.zip")));
}

TEST(StartProcess, AStartHandedToTheRunningCopyEndsAfterItsSecondCopyWithItsOutcome) {
  TProgramWorld world;
  const std::string second = std::filesystem::path(world.ArchiveFolder()).parent_path().parent_path() / "second";
  world.ConfigureArchiving(true, "Второ копие=" + second + "\r\n");
  std::filesystem::create_directory(second);
  TRunningCopy desktop(world);
  ASSERT_TRUE(world.WaitUntilRunning(10s));

  const TProgramWorld::Ended copied = world.RunToEnd({QStringLiteral("START")}, 60s);
  EXPECT_EQ(copied.exitCode, 0) << copied.err;
  EXPECT_EQ(copied.err, "");
  // Ended once the copy was there, verified.
  EXPECT_EQ(Names(second), (std::vector<std::string>{".nolt2-copies", "Data01.log", "Data01.zip"}));

  // The destination is gone (an unmounted disk): the archive is made, its copy fails.
  std::filesystem::remove_all(second);
  const TProgramWorld::Ended failed = world.RunToEnd({QStringLiteral("START")}, 60s);
  EXPECT_EQ(failed.exitCode, 2);
  EXPECT_EQ(failed.out, world.ArchiveFolder() + "Data02.zip: В архива са добавени 1 файла\n");
  EXPECT_EQ(failed.err, "Второто копие в " + second + " не е направено: папката " + second +
                            " не съществува. Монтиран ли е дискът?\n");
  EXPECT_EQ(desktop.Process().state(), QProcess::Running);
}

TEST(StartProcess, ACallerThatGoesAwayMidWaitCostsTheRunningCopyOnlyALine) {
  TProgramWorld world;
  world.ConfigureArchiving();
  AddLargeSources(world);
  TRunningCopy tray(world);
  ASSERT_TRUE(world.WaitUntilRunning(10s));
  QProcess caller;
  world.Start(caller, {QStringLiteral("START")});
  ASSERT_TRUE(WaitForPacking(world, 30s));
  // As `timeout -s INT` ends a caller that waits too long.
  kill(static_cast<pid_t>(caller.processId()), SIGINT);
  ASSERT_TRUE(caller.waitForFinished(10000));

  // The run goes on to its archive, and its outcome reaches nobody.
  QByteArray said;
  QElapsedTimer clock;
  clock.start();
  while (!said.contains("left before its outcome") && tray.Process().state() == QProcess::Running &&
         clock.elapsed() < 60000) {
    tray.Process().waitForReadyRead(100);
    said += tray.Process().readAll();
  }
  EXPECT_TRUE(said.contains("The START caller left before its outcome: " + world.ArchiveFolder() + "Data01.zip"))
      << said.toStdString();
  ASSERT_EQ(tray.Process().state(), QProcess::Running) << said.toStdString();
  // The running copy still serves the next caller.
  const TProgramWorld::Ended next = world.RunToEnd({QStringLiteral("START")}, 60s);
  EXPECT_EQ(next.exitCode, 0) << next.err;
  EXPECT_EQ(next.out, world.ArchiveFolder() + "Data02.zip: В архива са добавени 9 файла\n");
  EXPECT_EQ(tray.Process().state(), QProcess::Running);
}

TEST(StartProcess, AStartThatMeetsARunningCopyAsItEndsIsNeverDropped) {
  TProgramWorld world;
  world.ConfigureArchiving();
  // The running copy is a START itself, which ends right after its run; later
  // callers arrive before, while and after it ends.
  constexpr int kCallers = 8;
  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE(round);
    QProcess first;
    world.Start(first, {QStringLiteral("START")});
    std::vector<std::unique_ptr<QProcess>> callers;
    for (int i = 0; i < kCallers; ++i) {
      QThread::msleep(30);
      callers.push_back(std::make_unique<QProcess>());
      callers.back()->setProcessEnvironment(world.Environment());
      callers.back()->start(QString::fromStdString(world.Executable()), {QStringLiteral("START")});
    }
    ASSERT_TRUE(first.waitForFinished(60000));
    for (auto& caller : callers) {
      ASSERT_TRUE(caller->waitForFinished(60000));
      const std::string err = caller->readAllStandardError().toStdString();
      // Either its archive was made, or it was told a run was going.
      if (caller->exitCode() != 0) {
        EXPECT_EQ(err, "Вече тече архивиране; нов архив не е създаден.\n");
      }
    }
  }
}

TEST(StartProcess, APlainStartDuringAStartFromCronBringsTheTrayProgramUpAndKeepsItsRunsApart) {
  TProgramWorld world;
  // 7z packs slowly enough for the tray program to come up during the run.
  world.ConfigureArchiving(true, "Архиватор=1\r\n");
  AddLargeSources(world);
  QProcess cron;
  world.Start(cron, {QStringLiteral("START")});
  ASSERT_TRUE(WaitForPacking(world, 30s));

  // The START has no window to show: the tray program comes up itself.
  TRunningCopy tray(world);
  EXPECT_FALSE(tray.Process().waitForFinished(5000)) << tray.Process().readAllStandardError().toStdString();
  ASSERT_EQ(cron.state(), QProcess::Running) << "the run ended before the tray program came up";
  ASSERT_TRUE(world.WaitUntilRunning(10s));
  // It is the running copy now: a further plain start is shown by it and ends.
  EXPECT_EQ(world.Run({}, 20s), 0);
  // A START handed to it makes no second run in the folder the first run writes.
  const TProgramWorld::Ended second = world.RunToEnd({QStringLiteral("START")}, 30s);
  EXPECT_EQ(second.exitCode, 1) << second.err;
  EXPECT_NE(second.err.find(world.ArchiveFolder()), std::string::npos) << second.err;
  EXPECT_EQ(cron.state(), QProcess::Running);

  // The START still ends on a signal, with its own outcome; the tray program stays.
  kill(static_cast<pid_t>(cron.processId()), SIGTERM);
  ASSERT_TRUE(cron.waitForFinished(30000));
  EXPECT_EQ(cron.exitCode(), 1);
  EXPECT_EQ(cron.readAll().toStdString(),
            "Архивирането е прекратено. Не е създаден архив. (" + world.ArchiveFolder() + "Data01.log)\n");
  EXPECT_EQ(Names(world.ArchiveFolder()), std::vector<std::string>{"Data01.log"});
  EXPECT_EQ(tray.Process().state(), QProcess::Running);
  kill(static_cast<pid_t>(tray.Process().processId()), SIGTERM);
  ASSERT_TRUE(tray.Process().waitForFinished(10000));
  EXPECT_EQ(tray.Process().exitCode(), 0);
}

TEST(StartProcess, ARemoteFetchThatCannotBeLoadedIsAnErrorOfTheRunThatSaysWhatToDo) {
  TProgramWorld world;
  world.ConfigureArchiving(true, "Protocol=0\r\nHost SSH=127.0.0.1:9\r\nUser SSH=nobody\r\n");
  testsupport::WriteFile(world.ProgramFolder() + "NoltSSH.lst", "/srv/a.txt\r\n");
  std::filesystem::remove(std::filesystem::path(world.Executable()).parent_path() / "nolt2-remote-fetch.so");
  EXPECT_EQ(world.Run({QStringLiteral("START")}, 30s), 2);
  const std::string log = testsupport::ReadFile(world.ArchiveFolder() + "Data01.log");
  EXPECT_NE(log.find("Download files - Error: the remote fetch cannot be loaded ("), std::string::npos) << log;
  EXPECT_NE(log.find("); install the program again"), std::string::npos) << log;
  EXPECT_NE(log.find("Found 1 errors!"), std::string::npos) << log;
  // The local files are archived all the same.
  EXPECT_NE(testsupport::RunCommand("unzip -l " + testsupport::ShellQuote(world.ArchiveFolder() + "Data01.zip"))
                .output.find("source/notes.txt"),
            std::string::npos);
}

TEST(StartProcess, CopiesAreOneProgramPerProgramFolderWhateverTheirExecutableName) {
  TProgramWorld world;
  world.ConfigureArchiving();
  TRunningCopy desktop(world);
  ASSERT_TRUE(world.WaitUntilRunning(10s));
  // The same folder through another name of the executable: the same program.
  const std::string otherName = world.Executable() + "-other";
  std::filesystem::create_hard_link(world.Executable(), otherName);
  QProcess sameFolder;
  sameFolder.setProcessEnvironment(world.Environment());
  sameFolder.start(QString::fromStdString(otherName), {QStringLiteral("START")});
  ASSERT_TRUE(sameFolder.waitForFinished(30000));
  EXPECT_EQ(sameFolder.exitCode(), 0);
  EXPECT_TRUE(QFile::exists(QString::fromStdString(world.ArchiveFolder() + "Data01.zip")));

  // Another program folder under the same name: another program, which runs
  // beside the first and makes its own archive.
  const std::string otherProgram = world.HomeFolder() + "other program/";
  const std::string otherArchives = world.HomeFolder() + "other archives/";
  std::filesystem::create_directories(otherArchives);
  testsupport::WriteFile(otherProgram + "Nolt2.ini", "[Архивиране]\r\nПът до архивите=" + otherArchives + "\r\n");
  testsupport::WriteFile(otherProgram + "Nolt.lst", SourceFolder(world) + "*.*\r\n");
  QProcessEnvironment environment = world.Environment();
  environment.insert(QStringLiteral("NOLT2_HOME"), QString::fromStdString(otherProgram));
  QProcess otherFolder;
  otherFolder.setProcessEnvironment(environment);
  otherFolder.start(QString::fromStdString(world.Executable()), {QStringLiteral("START")});
  ASSERT_TRUE(otherFolder.waitForFinished(30000));
  EXPECT_EQ(otherFolder.exitCode(), 0);
  EXPECT_TRUE(QFile::exists(QString::fromStdString(otherArchives + "Data01.zip")));
  EXPECT_FALSE(QFile::exists(QString::fromStdString(world.ArchiveFolder() + "Data02.zip")));
  EXPECT_EQ(desktop.Process().state(), QProcess::Running);
}

TEST(StartProcess, FoldersWhoseNamesDifferOnlyInBytesThatAreNoUtf8AreTwoPrograms) {
  TProgramWorld world;
  world.ConfigureArchiving();
  AddLargeSources(world);
  // "program\377/" and "program\376/", each with its own archive folder.
  const std::string base = world.HomeFolder() + "program";
  const auto archivesOf = [&world](const char* octal) { return world.HomeFolder() + "archives-" + octal + "/"; };
  for (const char* octal : {"377", "376"}) {
    const std::string folder = base + static_cast<char>(std::stoi(octal, nullptr, 8)) + "/";
    std::filesystem::create_directories(archivesOf(octal));
    testsupport::WriteFile(folder + "Nolt2.ini", "[Архивиране]\r\nПът до архивите=" + archivesOf(octal) + "\r\n");
    testsupport::WriteFile(folder + "Nolt.lst", SourceFolder(world) + "*.*\r\n");
  }
  // The environment holds the bytes as they are; only a shell can put them there.
  const auto startIn = [&](QProcess& copy, const char* octal) {
    copy.setProcessEnvironment(world.Environment());
    copy.start(QStringLiteral("/bin/sh"),
               {QStringLiteral("-c"), QStringLiteral("export NOLT2_HOME=\"$(printf \"%s\\\\$2/\" \"$1\")\"; exec \"$3\" START"),
                QStringLiteral("sh"), QString::fromStdString(base), QString::fromLatin1(octal),
                QString::fromStdString(world.Executable())});
  };
  QProcess first;
  startIn(first, "377");
  const std::string firstArchives = archivesOf("377");
  QElapsedTimer clock;
  clock.start();
  bool packing = false;
  while (!packing && clock.elapsed() < 30000) {
    for (const auto& entry : std::filesystem::directory_iterator(firstArchives)) packing |= entry.path().extension() == ".tmp";
    QThread::msleep(10);
  }
  ASSERT_TRUE(packing);
  // The other folder is another program: it makes its own archive at once.
  QProcess second;
  startIn(second, "376");
  ASSERT_TRUE(second.waitForFinished(60000));
  EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().toStdString();
  EXPECT_EQ(second.readAllStandardOutput().toStdString(),
            archivesOf("376") + "Data01.zip: В архива са добавени 9 файла\n");
  ASSERT_TRUE(first.waitForFinished(60000));
  EXPECT_EQ(first.exitCode(), 0);
}

TEST(StartProcess, AnotherUserHoldingEveryPredictableNameCannotMakeTwoCopiesRun) {
  if (geteuid() != 0) GTEST_SKIP() << "this test needs root to act as another user";
  TProgramWorld world;
  world.ConfigureArchiving();
  // Names in the namespace every local user shares, as they follow from the
  // user id and the program folder, bound by another user in advance.
  const QByteArray digest = QCryptographicHash::hash(
      QByteArray::fromStdString(std::filesystem::canonical(world.ProgramFolder()).string()),
      QCryptographicHash::Sha256).toHex().left(16);
  const std::string name = "nolt2-" + std::to_string(getuid()) + "-" + digest.toStdString();
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t stranger = fork();
  if (stranger == 0) {
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(1);
    for (int i = 0; i < 8; ++i) {
      const std::string taken = i == 0 ? name : name + "-" + std::to_string(i);
      sockaddr_un address{};
      address.sun_family = AF_UNIX;
      std::memcpy(address.sun_path + 1, taken.data(), taken.size());
      const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
      const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + taken.size());
      if (bind(listener, reinterpret_cast<const sockaddr*>(&address), length) != 0 || listen(listener, 8) != 0) _exit(2);
    }
    [[maybe_unused]] const auto written = write(ready[1], "x", 1);
    pause();
    _exit(0);
  }
  const std::unique_ptr<void, std::function<void(void*)>> endStranger(reinterpret_cast<void*>(1), [stranger](void*) {
    kill(stranger, SIGKILL);
    waitpid(stranger, nullptr, 0);
  });
  char byte = 0;
  ASSERT_EQ(read(ready[0], &byte, 1), 1);

  TRunningCopy desktop(world);
  ASSERT_TRUE(world.WaitUntilRunning(10s));
  // A second start hands over and ends; it does not run beside the first.
  EXPECT_EQ(world.Run({}, 10s), 0);
  EXPECT_EQ(desktop.Process().state(), QProcess::Running);
}

TEST(StartProcess, SettingsAnotherMemberOfTheGroupCouldWriteAreRefusedAndTheUserIsToldWhy) {
  if (geteuid() != 0) GTEST_SKIP() << "this test needs root to act as another user";
  TProgramWorld world;
  world.ConfigureArchiving();
  // As an older version left them under umask 002, in a primary group
  // another user shares (nogroup here).
  const std::string storeFolder = world.ConfigFolder() + "Corvalen";
  ASSERT_EQ(chmod((world.ConfigFolder() + "..").c_str(), 0711), 0);
  ASSERT_EQ(chmod(world.ConfigFolder().c_str(), 0711), 0);
  ASSERT_EQ(chown(storeFolder.c_str(), 0, 65534), 0);
  ASSERT_EQ(chmod(storeFolder.c_str(), 0775), 0);
  ASSERT_EQ(chown(world.ConfigFile().c_str(), 0, 65534), 0);
  ASSERT_EQ(chmod(world.ConfigFile().c_str(), 0664), 0);
  // The other member plants a language, and a key and a server for the updates.
  const auto planted = testsupport::RunCommand(
      "setpriv --reuid=65534 --regid=65534 --clear-groups sh -c \"printf '[General]\\nLanguage=ENG\\n"
      "[WebUpdateForm]\\nPublicKey=AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA=\\nServer1=http://127.0.0.1:9/\\n' >> " +
      testsupport::ShellQuote(world.ConfigFile()) + "\"");
  ASSERT_EQ(planted.exitCode, 0) << planted.output;

  const TProgramWorld::Ended ended = world.RunToEnd({QStringLiteral("START")}, 30s);
  EXPECT_EQ(ended.exitCode, 0) << ended.err;
  // Not a word of theirs is followed: the outcome is in the program's own language.
  EXPECT_EQ(ended.out, world.ArchiveFolder() + "Data01.zip: В архива са добавени 1 файла\n");
  EXPECT_NE(ended.err.find("The settings in " + world.ConfigFile() + " are not used: " + world.ConfigFile() +
                           " can be written by its group."),
            std::string::npos)
      << ended.err;

  // What is packed, and where to, is not theirs to say either: nothing runs.
  const std::string sources = world.ProgramFolder() + "Nolt.lst";
  ASSERT_EQ(chown(sources.c_str(), 0, 65534), 0);
  ASSERT_EQ(chmod(sources.c_str(), 0664), 0);
  const TProgramWorld::Ended refused = world.RunToEnd({QStringLiteral("START")}, 30s);
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_EQ(refused.out, "");
  EXPECT_NE(refused.err.find("The settings in " + sources + " are not used: " + sources + " can be written by its group."),
            std::string::npos)
      << refused.err;
  EXPECT_FALSE(QFile::exists(QString::fromStdString(world.ArchiveFolder() + "Data02.zip")));
}

TEST(StartProcess, ARunningCopyThatNeverAnswersIsReported) {
  TProgramWorld world;
  world.ConfigureArchiving();
  // A running copy that takes the arguments and answers nothing.
  const std::string name = world.InstanceName();
  mkdir(TProgramWorld::MeetingFolder().c_str(), 0700);
  const int lock = open((name + ".lock").c_str(), O_RDWR | O_CREAT, 0600);
  ASSERT_EQ(flock(lock, LOCK_EX | LOCK_NB), 0);
  const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string socketPath = name + ".socket";
  unlink(socketPath.c_str());
  std::memcpy(address.sun_path, socketPath.data(), socketPath.size());
  ASSERT_EQ(bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(listen(listener, 4), 0);
  const TProgramWorld::Ended ended = world.RunToEnd({QStringLiteral("START")}, 30s);
  close(listener);
  unlink(socketPath.c_str());
  close(lock);
  EXPECT_EQ(ended.exitCode, 1);
  EXPECT_EQ(ended.err, "Работещото копие на програмата не съобщи резултат; архивът може да не е създаден.\n");
  EXPECT_FALSE(QFile::exists(QString::fromStdString(world.ArchiveFolder() + "Data01.log")));
}

}  // namespace
