/*
 * Tests TRcloneDaemon against a fake rclone. A shell script in a temporary folder, named through
 * NOLT2_RCLONE, runs fake_rcd.py, and the record file it leaves holds its environment, arguments,
 * open descriptors and process id. Each test starts a daemon and makes calls. Checks against that
 * record and /proc then show how the child was started, and that it ends on a time limit, a cancel
 * or the death of the process that owns it.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "offsite/OffsiteFailure.h"
#include "offsite/RcloneDaemon.h"
#include "runs/OffsiteText.h"
#include "support/ScopedVariable.h"
#include "support/TempDir.h"

namespace {

using namespace std::chrono_literals;
using offsite::TCallEnd;
using Clock = std::chrono::steady_clock;

// A stand-in for rclone's remote control that records how it was started.
class FakeRcloneDaemon : public ::testing::Test {
 protected:
  FakeRcloneDaemon() {
    // The script is written and then made executable for the owner, since the daemon runs it in
    // place of the rclone program.
    testsupport::WriteFile(folder_ / "rclone",
                           "#!/bin/sh\nexec /usr/bin/python3 " OFFSITE_SCRIPT_FOLDER "/fake_rcd.py \"$@\"\n");
    chmod((folder_ / "rclone").c_str(), 0700);
  }

  QJsonObject Record() const {
    return QJsonDocument::fromJson(QByteArray::fromStdString(testsupport::ReadFile(folder_ / "record.json"))).object();
  }

  // The state letter is read just after the last ')' of /proc/<pid>/stat, because the command name
  // inside the parentheses may itself hold spaces or brackets. A process whose stat file is gone
  // reads as empty text and counts as ended.
  static bool Alive(pid_t pid) {
    // A zombie no one reaps has ended too.
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    const std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto state = stat.rfind(')');
    return state != std::string::npos && state + 2 < stat.size() && stat[state + 2] != 'Z';
  }

  // Polls every 20 ms until the process ends or the deadline passes. A zero time asks whether it
  // has already ended.
  static bool EndsWithin(pid_t pid, std::chrono::milliseconds time) {
    const auto deadline = Clock::now() + time;
    while (Alive(pid)) {
      if (Clock::now() > deadline) return false;
      std::this_thread::sleep_for(20ms);
    }
    return true;
  }

  testsupport::TempDir folder_;
  // Both variables last as long as the fixture, so every daemon a test starts finds the script and
  // the record path.
  testsupport::ScopedVariable rclone_{"NOLT2_RCLONE", folder_ / "rclone"};
  testsupport::ScopedVariable record_{"FAKE_RCD_RECORD", folder_ / "record.json"};
};

TEST_F(FakeRcloneDaemon, ItsPasswordIsOnNoCommandLineAndNeitherTheUsersSettingsNorTheProgramsFilesReachIt) {
  // These variables would drop authentication and widen the listening address. They are set here
  // to show that the daemon keeps them from its child.
  const testsupport::ScopedVariable noAuth("RCLONE_RC_NO_AUTH", "true");
  const testsupport::ScopedVariable address("RCLONE_RC_ADDR", "0.0.0.0:5572");
  // A descriptor of the program's that its children would inherit.
  constexpr int kHeld = 100;
  // dup2 makes descriptor 100 a copy of standard output without close-on-exec, so a started child
  // would inherit it unless the daemon closes it.
  ASSERT_EQ(dup2(STDOUT_FILENO, kHeld), kHeld);
  offsite::TRcloneDaemon rclone({"--timeout=60s"}, {});

  const auto reply = rclone.Call("operations/list", {{"fs", "s3:bucket"}}, {});
  // It is closed only after the first call, so it was open while the child started.
  close(kHeld);

  ASSERT_TRUE(reply.Succeeded()) << reply.Error;
  EXPECT_EQ(QJsonDocument::fromJson(QByteArray::fromStdString(reply.Body)).object().value("fs").toString(),
            "s3:bucket");
  const QJsonObject record = Record();
  const QJsonObject environment = record.value("env").toObject();
  const std::string password = environment.value("RCLONE_RC_PASS").toString().toStdString();
  // The password reaches the child only through its environment and has at least 32 characters.
  EXPECT_GE(password.size(), 32u);
  EXPECT_FALSE(environment.contains("RCLONE_RC_NO_AUTH"));
  EXPECT_FALSE(environment.contains("RCLONE_RC_ADDR"));
  for (const auto argument : record.value("argv").toArray()) {
    EXPECT_EQ(argument.toString().toStdString().find(password), std::string::npos);
  }
  // Port 0 on the loopback address lets the system pick a free port that other machines cannot
  // reach.
  EXPECT_TRUE(record.value("argv").toArray().contains(QStringLiteral("--rc-addr=127.0.0.1:0")));
  EXPECT_FALSE(record.value("fds").toArray().contains(kHeld));
  // Every later call goes to the same rclone.
  EXPECT_TRUE(rclone.Call("rc/noop", {}, {}).Succeeded());
  // An unchanged pid shows that the second call went to the child already running.
  EXPECT_EQ(Record().value("pid"), record.value("pid"));
  // Its errors come back as rclone's words, for the user's words.
  const auto refused = rclone.Call("refuse", {}, {});
  EXPECT_EQ(refused.Status, 500);
  EXPECT_EQ(offsite::ClassifyRcloneFailure(refused, "s3").Kind, offsite::TFailureKind::AccessDenied);
  // Only the address it was given is reached: a redirect is not followed.
  const auto moved = rclone.Call("moved", {}, {});
  EXPECT_EQ(moved.End, TCallEnd::Answered);
  EXPECT_EQ(moved.Status, 307);
}

TEST_F(FakeRcloneDaemon, ACallEndsAtItsTimeLimitOrACancelWithRcloneAndItsAnswerIsBounded) {
  int polls = 0;
  bool cancelling = false;
  // The cancel check counts polls only once cancelling is set, and it returns true from the fourth
  // of them.
  offsite::TRcloneDaemon rclone({}, [&] { return cancelling && ++polls > 3; });

  // The reply to "big" comes back cut to the 1024-byte bound and still counts as a success.
  const auto big = rclone.Call("big", {}, {30s, 1024});
  EXPECT_TRUE(big.Succeeded());
  EXPECT_EQ(big.Body.size(), 1024u);

  auto pid = static_cast<pid_t>(Record().value("pid").toInt());
  auto start = Clock::now();
  // A 300 ms limit on a slow call ends it as TimedOut well within five seconds.
  EXPECT_EQ(rclone.Call("slow", {}, {300ms, 1024}).End, TCallEnd::TimedOut);
  EXPECT_LT(Clock::now() - start, 5s);
  // The work would go on there: that rclone is ended, the next call starts another.
  EXPECT_TRUE(EndsWithin(pid, 0ms));

  cancelling = true;
  EXPECT_EQ(rclone.Call("slow", {}, {30s, 1024}).End, TCallEnd::Cancelled);
  // The timed-out child was replaced by a new one, so its pid is read again from the record before
  // checking that the cancelled child ended too.
  pid = static_cast<pid_t>(Record().value("pid").toInt());
  EXPECT_TRUE(EndsWithin(pid, 0ms));
}

TEST_F(FakeRcloneDaemon, AnAnswerCutShortIsAFailureNotAShortAnswer) {
  offsite::TRcloneDaemon rclone({}, {});
  const auto cut = rclone.Call("cut", {}, {});
  EXPECT_EQ(cut.End, TCallEnd::Failed);
  EXPECT_FALSE(cut.Succeeded());
}

TEST_F(FakeRcloneDaemon, AKilledProgramLeavesNoRcloneBehind) {
  // The forked child owns the daemon. SIGKILL gives it no chance to run destructors, yet the
  // rclone it started must still end within five seconds.
  const pid_t copier = fork();
  if (copier == 0) {
    offsite::TRcloneDaemon rclone({}, {});
    rclone.Call("slow", {}, {60s, 1024});
    _exit(0);
  }
  const auto deadline = Clock::now() + 20s;
  // Waits up to 20 s for the fake to write its record, then a further 300 ms before the pid is
  // read from it.
  while (!std::filesystem::exists(folder_ / "record.json") && Clock::now() < deadline) {
    std::this_thread::sleep_for(20ms);
  }
  std::this_thread::sleep_for(300ms);
  const auto pid = static_cast<pid_t>(Record().value("pid").toInt());
  ASSERT_GT(pid, 0);
  ASSERT_TRUE(Alive(pid));

  kill(copier, SIGKILL);
  waitpid(copier, nullptr, 0);

  EXPECT_TRUE(EndsWithin(pid, 5s));
}

TEST_F(FakeRcloneDaemon, AMissingRcloneSaysHowToInstallIt) {
  // A path with no file behind it makes the call end as NotInstalled, and the built-in text for
  // that failure names the install command.
  const testsupport::ScopedVariable missing("NOLT2_RCLONE", folder_ / "not-there");
  offsite::TRcloneDaemon rclone({}, {});
  const auto reply = rclone.Call("rc/noop", {}, {});
  EXPECT_EQ(reply.End, TCallEnd::NotInstalled);
  const std::string words = offsite::DescribeFailure(offsite::ClassifyRcloneFailure(reply, ""), BuiltInOffsiteText());
  EXPECT_NE(words.find("apt install rclone"), std::string::npos);
}

}  // namespace
