/*
 * Runs the program's restore verbs (list, test and extract) as separate processes against a ZIP
 * that SetUp makes with the zip tool, and checks their exit codes, standard output and standard
 * error. Launch and Finish are split so that a test can send a signal to the process between them;
 * RunVerb joins them for plain runs. The world supplies the environment and the executable, while
 * the archive and the destination lie in a separate temporary folder, so Listing of the program
 * and configuration folders shows whether the verbs wrote anything there.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <QElapsedTimer>
#include <QProcess>
#include <QThread>
#include <filesystem>

#include "app/ProgramProcess.h"

using namespace std::chrono_literals;
using testing::HasSubstr;
using testing::IsEmpty;
using testsupport::ReadFile;
using testsupport::ShellQuote;
using testsupport::WriteFile;

namespace {

namespace fs = std::filesystem;

struct TVerbResult {
  // Stays -1 when the process ran past the limit or was ended by a signal.
  int exitCode = -1;
  std::string out;
  std::string err;
};

void Launch(const TProgramWorld& world, QProcess& process, const QStringList& arguments) {
  process.setProcessEnvironment(world.Environment());
  process.start(QString::fromStdString(world.Executable()), arguments);
  process.waitForStarted();
}

TVerbResult Finish(QProcess& process) {
  TVerbResult result;
  // After 60 s the process is killed and reaped, and the result keeps -1 and empty output.
  if (!process.waitForFinished(60000)) {
    process.kill();
    process.waitForFinished();
    return result;
  }
  // A crash is counted as -1, so it never matches an expected exit code.
  result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
  // The output is read only after the end, when all of it has been buffered.
  result.out = process.readAllStandardOutput().toStdString();
  result.err = process.readAllStandardError().toStdString();
  return result;
}

TVerbResult RunVerb(const TProgramWorld& world, const QStringList& arguments) {
  QProcess process;
  Launch(world, process, arguments);
  return Finish(process);
}

QString Q(const std::string& text) { return QString::fromStdString(text); }

// Every name below the folder, or none when it is not there.
std::set<std::string> Listing(const std::string& folder) {
  std::set<std::string> names;
  if (!fs::exists(folder)) return names;
  // The set holds full paths in sorted order, so two listings compare equal whatever order the
  // walk took.
  for (const auto& entry : fs::recursive_directory_iterator(folder)) names.insert(entry.path().string());
  return names;
}

class RestoreCommandTest : public testing::Test {
 protected:
  void SetUp() override {
    WriteFile(work / "src/docs/a.txt", "first");
    WriteFile(work / "src/b.txt", "second");
    // zip runs inside src, so the entries are docs/, docs/a.txt and b.txt, relative to that
    // folder.
    const auto made = testsupport::RunCommand("cd " + ShellQuote(work / "src") + " && zip -qr " + ShellQuote(archive) + " .");
    ASSERT_EQ(made.exitCode, 0) << made.output;
  }

  TProgramWorld world;
  testsupport::TempDir work;
  // This initialiser uses work, which is declared above it and so is built first.
  std::string archive = work / "Data01.zip";
  std::string destination = work / "out/";
};

TEST_F(RestoreCommandTest, ListTestAndExtractAnswerOnStandardOutputWithoutADisplayOrSettings) {
  // Listings taken before any verb runs, compared again at the end of the test.
  const auto programFolder = Listing(world.ProgramFolder());
  const auto configFolder = Listing(world.ConfigFolder());

  // The verbs are given in lower and upper case, and both are accepted.
  const TVerbResult listed = RunVerb(world, {"list", Q(archive)});
  EXPECT_EQ(listed.exitCode, 0) << listed.err;
  // "first" is 5 bytes: size, a tab, date and time, a tab, then the name.
  EXPECT_THAT(listed.out, testing::ContainsRegex("\n?5\t[0-9-]+ [0-9:]+\tdocs/a.txt\n"));
  EXPECT_THAT(listed.out, HasSubstr("\tdocs/\n"));
  EXPECT_THAT(listed.err, IsEmpty());

  const TVerbResult tested = RunVerb(world, {"TEST", Q(archive)});
  EXPECT_EQ(tested.exitCode, 0) << tested.err;
  // The docs/ folder entry is not counted: two files.
  EXPECT_EQ(tested.out, archive + ": 2 files OK\n");

  const TVerbResult extracted = RunVerb(world, {"EXTRACT", Q(archive), Q(destination)});
  EXPECT_EQ(extracted.exitCode, 0) << extracted.err;
  EXPECT_THAT(extracted.out, HasSubstr("docs/a.txt\n"));
  EXPECT_THAT(extracted.out, HasSubstr("2 restored, 0 skipped, 0 failed\n"));
  EXPECT_EQ(ReadFile(destination + "docs/a.txt"), "first");

  // Files that are there are kept unless --replace says otherwise.
  WriteFile(destination + "b.txt", "mine");
  // Both files are now there (a.txt from the first extract, b.txt as "mine"), so both are skipped.
  const TVerbResult again = RunVerb(world, {"EXTRACT", Q(archive), Q(destination)});
  EXPECT_EQ(again.exitCode, 0);
  EXPECT_EQ(again.out, "0 restored, 2 skipped, 0 failed\n");
  EXPECT_THAT(again.err, HasSubstr("b.txt: skipped"));
  EXPECT_EQ(ReadFile(destination + "b.txt"), "mine");
  // The pattern b* picks only b.txt, and --replace overwrites it.
  const TVerbResult replaced = RunVerb(world, {"EXTRACT", Q(archive), Q(destination), "b*", "--replace"});
  EXPECT_EQ(replaced.exitCode, 0);
  EXPECT_EQ(replaced.out, "b.txt\n1 restored, 0 skipped, 0 failed\n");
  EXPECT_EQ(ReadFile(destination + "b.txt"), "second");

  EXPECT_EQ(Listing(world.ProgramFolder()), programFolder);
  EXPECT_EQ(Listing(world.ConfigFolder()), configFolder);
}

TEST_F(RestoreCommandTest, WhatFailsIsSaidOnStandardErrorWithItsExitCode) {
  struct Case {
    QStringList arguments;
    int exitCode;
    const char* said;
  };
  std::string damaged = ReadFile(archive);
  // The lowest bit of the first byte where "second" appears is flipped, so the archive can still
  // be read but the check of b.txt fails.
  damaged[damaged.find("second")] ^= 0x01;
  WriteFile(work / "damaged.zip", damaged);
  // Exit code 2 means the archive was damaged; exit code 1 means a usage error or a missing file.
  const Case cases[] = {
      {{"TEST", Q(work / "damaged.zip")}, 2, "b.txt: CRC error"},
      {{"EXTRACT", Q(work / "damaged.zip"), Q(destination)}, 2, "b.txt: CRC error"},
      {{"TEST", Q(work / "missing.zip")}, 1, "does not exist"},
      {{"EXTRACT", Q(archive)}, 1, "Usage:"},
      {{"LIST", Q(archive), "--replace"}, 1, "Unknown option"},
      {{"EXTRACT", Q(archive), Q(destination), "nothing*"}, 1, "matches"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.join(' ').toStdString());
    const TVerbResult result = RunVerb(world, c.arguments);
    EXPECT_EQ(result.exitCode, c.exitCode);
    EXPECT_THAT(result.err, HasSubstr(c.said));
  }
  // The damaged extract must not leave b.txt behind, while a.txt, whose data is whole, is
  // restored.
  EXPECT_FALSE(fs::exists(destination + "b.txt"));
  EXPECT_EQ(ReadFile(destination + "docs/a.txt"), "first");
}

TEST_F(RestoreCommandTest, TheVerbsAnswerThemselvesWhileTheTrayCopyRuns) {
  // The verbs run by themselves and are not handed to the running copy, which must still be
  // running afterwards.
  TRunningCopy tray(world);
  ASSERT_TRUE(world.WaitUntilRunning(10s));
  const TVerbResult listed = RunVerb(world, {"LIST", Q(archive)});
  EXPECT_EQ(listed.exitCode, 0);
  EXPECT_THAT(listed.out, HasSubstr("docs/a.txt"));
  EXPECT_EQ(tray.Process().state(), QProcess::Running);
}

// A kill while files are written stops at the next piece: no file is left
// under a temporary name, and every file that took its name is whole.
TEST_F(RestoreCommandTest, TerminationLeavesNoFileHalfWritten) {
  const std::string large = work / "large.zip";
  // Four entries of 32 MiB of zeros each, packed at level 1 so that extracting them takes long
  // enough to be stopped.
  const auto made = testsupport::RunCommand(
      "python3 -c " +
      ShellQuote("import sys, zipfile\n"
                 "with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED, compresslevel=1) as z:\n"
                 "    for i in range(4): z.writestr('part%d' % i, bytes(32 << 20))\n") +
      " " + ShellQuote(large));
  ASSERT_EQ(made.exitCode, 0) << made.output;
  QProcess process;
  Launch(world, process, {"EXTRACT", Q(large), Q(destination)});
  QElapsedTimer clock;
  clock.start();
  // As soon as the first file is being written.
  while (Listing(destination).empty() && clock.elapsed() < 30000) QThread::msleep(2);
  ASSERT_EQ(kill(static_cast<pid_t>(process.processId()), SIGTERM), 0);
  const TVerbResult result = Finish(process);
  // A stop counts as a run with errors: exit code 2, with "Stopped" on standard error.
  EXPECT_EQ(result.exitCode, 2) << result.err;
  EXPECT_THAT(result.err, HasSubstr("Stopped"));
  for (const std::string& path : Listing(destination)) {
    EXPECT_FALSE(fs::path(path).filename().string().starts_with(".nolt2-")) << path;
    // Each file that is left must hold the whole 33554432 bytes of its entry.
    EXPECT_EQ(fs::file_size(path), std::uintmax_t{32} << 20) << path;
  }
}

}  // namespace
