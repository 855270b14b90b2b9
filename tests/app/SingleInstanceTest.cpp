/*
 * Tests TSingleInstance and the choice of a runtime folder inside the test process itself. Each
 * test makes a private meeting folder and program folder with TPlace, lets one object claim the
 * name and listen, then has a second object claim in the same place to see which role it gets. The
 * later Claim returns Second only after the first has claimed and is listening. Tests about other
 * users fork a child that takes user and group 65534 and reports by its exit code; they skip
 * unless the test runs as root.
 */
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>
#include <cstring>
#include <functional>
#include <string>

#include "app/core/SingleInstance.h"
#include "app/core/StartHandOver.h"
#include "platform/RuntimeFolder.h"
#include "support/ScopedUmask.h"
#include "support/TempDir.h"
#include "support/TestApplication.h"

namespace {

// A meeting place and program folders of this test's own.
struct TPlace {
  TPlace() {
    // The results of mkdir are ignored here; the folders are private to the user (0700).
    mkdir(meeting.c_str(), 0700);
    mkdir(program.c_str(), 0700);
  }
  // root is declared first, so it exists before the two paths below are built from it.
  testsupport::TempDir root;
  std::string meeting = root / "meeting/";
  std::string program = root / "program/";
};

// Runs the body in a child process as another user; -1 when this test
// cannot become one. The child's exit code is the body's.
pid_t AsAnotherUser(const std::function<int()>& body) {
  // Only root can switch to another user.
  if (geteuid() != 0) return -1;
  const pid_t child = fork();
  if (child == 0) {
    // Exit code 100 marks a failed switch, apart from the body's own codes.
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(100);
    // _exit ends the child without running the destructors and exit handlers it shares with the
    // test process.
    _exit(body());
  }
  return child;
}

int ExitCodeOf(pid_t child) {
  int status = 0;
  waitpid(child, &status, 0);
  // A child ended by a signal gives -1.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(SingleInstance, ALaterCopyHandsOverAndTheFirstIsTold) {
  TestApplication();
  const TPlace place;
  TSingleInstance first(place.program, place.meeting);
  // The spy is made before any claim, so a signal sent early is not missed.
  QSignalSpy told(&first, &TSingleInstance::InstanceStarted);
  ASSERT_EQ(first.Claim({}), TSingleInstance::Role::First);
  ASSERT_TRUE(first.Listen());
  TSingleInstance later(place.program, place.meeting);
  EXPECT_EQ(later.Claim({QStringLiteral("STARTDELAY=1")}), TSingleInstance::Role::Second);
  EXPECT_TRUE(told.wait(5000));
}

TEST(SingleInstance, AStartIsAnsweredOnTheConnectionItCameByAfterTheSocketsSignal) {
  TestApplication();
  const TPlace place;
  TSingleInstance first(place.program, place.meeting);
  QSignalSpy shown(&first, &TSingleInstance::InstanceStarted);
  bool asked = false;
  QObject::connect(&first, &TSingleInstance::StartRequested, [&](QLocalSocket* laterCopy) {
    asked = true;
    // The request is accepted and answered with exit code 2 and one line, which the later copy
    // must receive as they are.
    TStartRequest request(laterCopy);
    request.Accept();
    request.Answer({2, "Data01.zip: 3 files, 1 error", {}});
  });
  ASSERT_EQ(first.Claim({}), TSingleInstance::Role::First);
  ASSERT_TRUE(first.Listen());
  TSingleInstance later(place.program, place.meeting);
  ASSERT_EQ(later.Claim({QStringLiteral("start"), QStringLiteral("STARTDELAY=1")}), TSingleInstance::Role::Second);
  EXPECT_TRUE(QTest::qWaitFor([&] { return asked; }, 5000));
  const std::optional<TStartOutcome> outcome = AwaitStartAnswer(later.RunningCopy(), "no answer");
  ASSERT_TRUE(outcome.has_value());
  EXPECT_EQ(outcome->ExitCode, 2);
  EXPECT_EQ(outcome->Line, "Data01.zip: 3 files, 1 error");
  // A start handled through StartRequested must not also emit InstanceStarted.
  EXPECT_EQ(shown.count(), 0);
}

TEST(SingleInstance, AnEndingCopyLetsItsWaitingRequestsGoAndTheNextClaimIsFirst) {
  TestApplication();
  const TPlace place;
  // Held in a unique_ptr so that the first instance can be destroyed in the middle of the test.
  auto first = std::make_unique<TSingleInstance>(place.program, place.meeting);
  bool served = false;
  QObject::connect(first.get(), &TSingleInstance::StartRequested, [&](QLocalSocket*) { served = true; });
  ASSERT_EQ(first->Claim({}), TSingleInstance::Role::First);
  ASSERT_TRUE(first->Listen());
  TSingleInstance later(place.program, place.meeting);
  ASSERT_EQ(later.Claim({QStringLiteral("START")}), TSingleInstance::Role::Second);
  // The program is told to end before it serves the request.
  first->StopListening();
  // The 200 ms wait lets the event loop run; after StopListening the request must not be served.
  QTest::qWait(200);
  EXPECT_FALSE(served);
  EXPECT_FALSE(AwaitStartAnswer(later.RunningCopy(), "no answer").has_value());
  // Destroying the first instance frees the name, so the next claim is First again.
  first.reset();
  EXPECT_EQ(later.Claim({QStringLiteral("START")}), TSingleInstance::Role::First);
}

TEST(SingleInstance, FoldersWhoseNamesDifferOnlyInBytesThatAreNoUtf8AreTwoPrograms) {
  TestApplication();
  const TPlace place;
  const std::string folderA = place.root / "program\xff/";
  const std::string folderB = place.root / "program\xfe/";
  ASSERT_EQ(mkdir(folderA.c_str(), 0700), 0);
  ASSERT_EQ(mkdir(folderB.c_str(), 0700), 0);
  TSingleInstance a(folderA, place.meeting);
  ASSERT_EQ(a.Claim({}), TSingleInstance::Role::First);
  ASSERT_TRUE(a.Listen());
  TSingleInstance b(folderB, place.meeting);
  // The two folders differ only in a byte that is not UTF-8, and they still get different names.
  EXPECT_EQ(b.Claim({}), TSingleInstance::Role::First);
  // One folder by another path is one program.
  ASSERT_EQ(symlink(folderA.c_str(), (place.root / "link").c_str()), 0);
  TSingleInstance throughLink(place.root / "link/", place.meeting);
  // The link resolves to folderA, so its claim meets a's.
  EXPECT_EQ(throughLink.Claim({}), TSingleInstance::Role::Second);
}

TEST(SingleInstance, TheMeetingPlaceIsTheUsersAloneWhateverTheUmask) {
  // With umask 0, any folder made with default permissions would be open to everyone; the 0700
  // checked below must come from the code.
  const testsupport::ScopedUmask open(0);
  const testsupport::TempDir root;
  // No session folder (cron, or no login manager): a folder of the program's own.
  platform::TRuntimeFolder chosen = platform::ChooseRuntimeFolder(root / "run-user", root / "own");
  EXPECT_EQ(chosen.Path, root / "own/");
  EXPECT_EQ(testsupport::PermissionsOf((root / "own").c_str()), 0700u);
  // A session folder others may enter is passed over; a private one is taken.
  ASSERT_EQ(mkdir((root / "run-user").c_str(), 0755), 0);
  EXPECT_EQ(platform::ChooseRuntimeFolder(root / "run-user", root / "own").Path, root / "own/");
  ASSERT_EQ(chmod((root / "run-user").c_str(), 0700), 0);
  EXPECT_EQ(platform::ChooseRuntimeFolder(root / "run-user", root / "own").Path, root / "run-user/");

  // A folder another user made under the program's name is never used.
  ASSERT_EQ(chmod(root.Path().c_str(), 01777), 0);
  const pid_t stranger = AsAnotherUser([&] { return mkdir((root / "taken").c_str(), 0777) == 0 ? 0 : 1; });
  if (stranger < 0) GTEST_SKIP() << "this test needs root to act as another user";
  ASSERT_EQ(ExitCodeOf(stranger), 0);
  // An empty path and a problem text that names the folder mean the folder of another user was
  // refused.
  chosen = platform::ChooseRuntimeFolder(root / "none", root / "taken");
  EXPECT_EQ(chosen.Path, "");
  EXPECT_NE(chosen.Problem.find(root / "taken"), std::string::npos) << chosen.Problem;
}

TEST(SingleInstance, AnotherUserCanNeitherTakeTheNameNorBeHeard) {
  TestApplication();
  const TPlace place;
  TSingleInstance first(place.program, place.meeting);
  QSignalSpy told(&first, &TSingleInstance::InstanceStarted);
  ASSERT_EQ(first.Claim({}), TSingleInstance::Role::First);
  ASSERT_TRUE(first.Listen());
  const std::string socketPath = first.ListeningName().toStdString();
  ASSERT_EQ(socketPath.rfind(place.meeting, 0), 0u) << socketPath;
  // The child returns 1 if it could connect, 2 if it could bind a socket in the meeting folder,
  // and 0 only when both were refused.
  const pid_t stranger = AsAnotherUser([&] {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, socketPath.data(), socketPath.size());
    const int client = socket(AF_UNIX, SOCK_STREAM, 0);
    if (connect(client, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
      [[maybe_unused]] const auto written = write(client, "show", 4);
      return 1;
    }
    const int squatter = socket(AF_UNIX, SOCK_STREAM, 0);
    std::strcpy(address.sun_path, (place.meeting + "squat.socket").c_str());
    return bind(squatter, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 ? 2 : 0;
  });
  if (stranger < 0) GTEST_SKIP() << "this test needs root to act as another user";
  EXPECT_EQ(ExitCodeOf(stranger), 0);
  // Nothing reached the first instance within 500 ms.
  EXPECT_FALSE(told.wait(500));
}

}  // namespace
