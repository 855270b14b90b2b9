#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QSignalSpy>
#include <QTest>
#include <cstring>
#include <string>

#include "app/SingleInstance.h"
#include "app/StartHandOver.h"
#include "support/TestApplication.h"

namespace {

// A name of this test process's own.
QString TestName(const char* role) { return QStringLiteral("nolt2-test-%1-%2").arg(getpid()).arg(role); }

sockaddr_un AbstractAddress(const QString& name, socklen_t& length) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const QByteArray bytes = name.toUtf8();
  std::memcpy(address.sun_path + 1, bytes.constData(), static_cast<std::size_t>(bytes.size()));
  length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + bytes.size());
  return address;
}

// Runs the body in a child process as another user; false when this test
// cannot become one.
pid_t AsAnotherUser(const std::function<void()>& body) {
  if (geteuid() != 0) return -1;
  const pid_t child = fork();
  if (child == 0) {
    if (setuid(65534) != 0) _exit(1);
    body();
    _exit(0);
  }
  return child;
}

TEST(SingleInstance, ALaterCopyHandsOverAndTheFirstIsTold) {
  TestApplication();
  TSingleInstance first(TestName("pair"));
  QSignalSpy told(&first, &TSingleInstance::InstanceStarted);
  ASSERT_EQ(first.Claim({}), TSingleInstance::Role::First);
  TSingleInstance later(TestName("pair"));
  EXPECT_EQ(later.Claim({QStringLiteral("STARTDELAY=1")}), TSingleInstance::Role::Second);
  EXPECT_TRUE(told.wait(5000));
}

TEST(SingleInstance, AStartIsAnsweredOnTheConnectionItCameBy) {
  TestApplication();
  TSingleInstance first(TestName("start"));
  QSignalSpy shown(&first, &TSingleInstance::InstanceStarted);
  bool asked = false;
  QObject::connect(&first, &TSingleInstance::StartRequested, [&](QLocalSocket* laterCopy) {
    asked = true;
    TStartRequest request(laterCopy);
    request.Accept();
    request.Answer({2, "Data01.zip: 3 files, 1 error"});
  });
  ASSERT_EQ(first.Claim({}), TSingleInstance::Role::First);
  TSingleInstance later(TestName("start"));
  ASSERT_EQ(later.Claim({QStringLiteral("start"), QStringLiteral("STARTDELAY=1")}), TSingleInstance::Role::Second);
  EXPECT_TRUE(QTest::qWaitFor([&] { return asked; }, 5000));
  const TStartOutcome outcome = AwaitStartAnswer(later.RunningCopy(), "no answer");
  EXPECT_EQ(outcome.ExitCode, 2);
  EXPECT_EQ(outcome.Line, "Data01.zip: 3 files, 1 error");
  EXPECT_EQ(shown.count(), 0);
}

TEST(SingleInstance, ANameAStrangerTookIsPassedOver) {
  TestApplication();
  const QString name = TestName("squatted");
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  // Another local user binds the name first and answers every connection.
  const pid_t stranger = AsAnotherUser([&] {
    const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
    socklen_t length = 0;
    const sockaddr_un address = AbstractAddress(name, length);
    if (bind(listener, reinterpret_cast<const sockaddr*>(&address), length) != 0 || listen(listener, 8) != 0) _exit(2);
    [[maybe_unused]] const auto written = write(ready[1], "x", 1);
    for (;;) close(accept(listener, nullptr, nullptr));
  });
  if (stranger < 0) GTEST_SKIP() << "another user is needed";
  char byte = 0;
  ASSERT_EQ(read(ready[0], &byte, 1), 1);

  TSingleInstance first(name);
  EXPECT_EQ(first.Claim({}), TSingleInstance::Role::First);  // not handed to the stranger
  EXPECT_EQ(first.ListeningName(), name + "-1");
  TSingleInstance later(name);
  EXPECT_EQ(later.Claim({}), TSingleInstance::Role::Second);  // it finds the real one
  kill(stranger, SIGKILL);
  waitpid(stranger, nullptr, 0);
}

TEST(SingleInstance, AStrangerIsNotHeard) {
  TestApplication();
  const QString name = TestName("guarded");
  TSingleInstance first(name);
  QSignalSpy told(&first, &TSingleInstance::InstanceStarted);
  ASSERT_EQ(first.Claim({}), TSingleInstance::Role::First);
  const pid_t stranger = AsAnotherUser([&] {
    const int client = socket(AF_UNIX, SOCK_STREAM, 0);
    socklen_t length = 0;
    const sockaddr_un address = AbstractAddress(name, length);
    if (connect(client, reinterpret_cast<const sockaddr*>(&address), length) != 0) _exit(2);
    [[maybe_unused]] const auto written = write(client, "show", 4);
    close(client);
  });
  if (stranger < 0) GTEST_SKIP() << "another user is needed";
  int status = 0;
  ASSERT_EQ(waitpid(stranger, &status, 0), stranger);
  ASSERT_EQ(WEXITSTATUS(status), 0);  // it did reach the socket
  EXPECT_FALSE(told.wait(1000));
}

}  // namespace
