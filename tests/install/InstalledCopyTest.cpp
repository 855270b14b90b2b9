#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <QThread>
#include <filesystem>
#include <optional>
#include <set>

#include "app/ProgramProcess.h"
#include "install/InstalledTree.h"

using namespace std::chrono_literals;
using testsupport::RunCommand;
using testsupport::ShellQuote;

namespace {

// Every path under the folder, relative to it; folders end with "/".
std::set<std::string> Tree(const std::string& folder) {
  std::set<std::string> paths;
  std::error_code error;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, error)) {
    const std::string relative = std::filesystem::relative(entry.path(), folder).string();
    paths.insert(entry.is_directory() ? relative + "/" : relative);
  }
  return paths;
}

// The program as `cmake --install` puts it, and as the package unpacks.
class InstalledCopyTest : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    if (GetParam() == "install") {
      const auto installed = installtest::InstallInto(root_.Path());
      ASSERT_EQ(installed.exitCode, 0) << installed.output;
    } else {
      const auto package = installtest::BuildPackageIn(packageFolder_.Path());
      ASSERT_FALSE(package.Path.empty()) << package.Output;
      const auto unpacked = installtest::UnpackInto(package.Path, root_.Path());
      ASSERT_EQ(unpacked.exitCode, 0) << unpacked.output;
    }
  }

  std::string Executable() const { return installtest::InstalledExecutable(root_.Path()); }
  std::string ProgramsFolder() const { return root_ / "usr/bin/"; }
  // The installed programs and the world's link to the command.
  static std::set<std::string> ProgramsOf(const TProgramWorld& world) {
    return {"nolt2", "nolt2-start", "nolt2-tray", std::filesystem::path(world.Executable()).filename()};
  }

 private:
  testsupport::TempDir root_;
  testsupport::TempDir packageFolder_;
};

}  // namespace

TEST_P(InstalledCopyTest, StartPacksWhatThePerUserSettingsName) {
  TProgramWorld world(Executable());
  world.Locale = "en_GB.UTF-8";
  world.ConfigureArchiving();
  ASSERT_EQ(world.ProgramFolder(), world.ConfigFolder() + "nolt2/");
  ASSERT_EQ(world.Run({QStringLiteral("START")}, 30s), 0);
  const std::string archive = ShellQuote(world.ArchiveFolder() + "Data01.zip");
  EXPECT_EQ(RunCommand("unzip -tq " + archive).exitCode, 0);
  // The comment is English: the language files were found where they were installed.
  const std::string comment = RunCommand("unzip -z " + archive).output;
  EXPECT_NE(comment.find("Archive at start-up"), std::string::npos) << comment;
  // Nothing was written beside the program.
  EXPECT_EQ(Tree(ProgramsFolder()), ProgramsOf(world));
}

TEST_P(InstalledCopyTest, AStartWithoutSettingsMakesNothingButThePerUserFolder) {
  for (const bool startupArchive : {false, true}) {
    SCOPED_TRACE(startupArchive ? "START" : "interactive");
    const TProgramWorld world(Executable());
    if (startupArchive) {
      // Unattended: no settings dialog waits for an answer, and there is nothing to pack.
      EXPECT_EQ(world.Run({QStringLiteral("START")}, 30s), 1);
    } else {
      TRunningCopy copy(world);
      ASSERT_TRUE(world.WaitUntilRunning(10s));
      // Past the first schedule tick, which shows the window and opens the settings entry.
      QThread::msleep(2000);
      kill(static_cast<pid_t>(copy.Process().processId()), SIGTERM);
      ASSERT_TRUE(copy.Process().waitForFinished(10000));
      EXPECT_EQ(copy.Process().exitCode(), 0);
    }
    EXPECT_EQ(Tree(world.HomeFolder()), std::set<std::string>{});
    // The per-user folder stays empty (the installed language files were
    // found, so no built-in one is written); beside it only the store of
    // per-user values, which the world holds (no update check in tests) and
    // which takes the window state at every end.
    EXPECT_EQ(Tree(world.ConfigFolder()), (std::set<std::string>{"Corvalen/", "Corvalen/Nolt2.conf", "nolt2/"}));
    struct stat folder {};
    ASSERT_EQ(stat(world.ProgramFolder().c_str(), &folder), 0);
    EXPECT_EQ(folder.st_mode & 07777, 0700u);
    EXPECT_EQ(Tree(ProgramsFolder()), ProgramsOf(world));
  }
}

TEST_P(InstalledCopyTest, HelpAndVersionAnswerWithoutStartingOrTouchingARunningCopy) {
  const TProgramWorld world(Executable());
  struct TAsked {
    QStringList Arguments;
    int ExitCode;
    std::string Out;  // the start of what goes to stdout
    std::string Err;  // the start of what goes to stderr
  };
  const std::vector<TAsked> asked = {
      {{QStringLiteral("--help")}, 0, "Usage: nolt2 ", ""},
      {{QStringLiteral("--version")}, 0, "nolt2 " NOLT2_VERSION "\n", ""},
      {{QStringLiteral("STARTDELAY=30"), QStringLiteral("--nonsense")}, 1, "", "nolt2: unknown option '--nonsense'\nUsage: "},
  };
  for (const bool copyRunning : {false, true}) {
    SCOPED_TRACE(copyRunning ? "a copy runs" : "no copy runs");
    std::optional<TRunningCopy> copy;
    if (copyRunning) {
      copy.emplace(world);
      ASSERT_TRUE(world.WaitUntilRunning(10s));
    }
    for (const TAsked& question : asked) {
      SCOPED_TRACE(question.Arguments.join(' ').toStdString());
      QProcess process;
      process.setProcessEnvironment(world.Environment());
      process.start(QString::fromStdString(world.Executable()), question.Arguments);
      // A copy that started, or waited for its delay, would not end in time.
      ASSERT_TRUE(process.waitForFinished(5000));
      EXPECT_EQ(process.exitCode(), question.ExitCode);
      const std::string out = process.readAllStandardOutput().toStdString();
      const std::string err = process.readAllStandardError().toStdString();
      EXPECT_EQ(out.substr(0, question.Out.size()), question.Out) << out;
      EXPECT_EQ(err.substr(0, question.Err.size()), question.Err) << err;
      EXPECT_EQ(out.empty(), question.Out.empty()) << out;
      EXPECT_EQ(err.empty(), question.Err.empty()) << err;
    }
    if (copyRunning) {
      EXPECT_EQ(copy->Process().state(), QProcess::Running);
    } else {
      // Not even the per-user folder was made.
      EXPECT_EQ(Tree(world.ConfigFolder()), (std::set<std::string>{"Corvalen/", "Corvalen/Nolt2.conf"}));
      EXPECT_EQ(Tree(world.HomeFolder()), std::set<std::string>{});
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Installed, InstalledCopyTest, ::testing::Values("install", "package"));
