/*
 * Runs the whole program against a server that accepts connections and never answers, with an
 * update check that is due at once. Once the server logs a connection, it sends SIGTERM and
 * expects the program to end within two seconds, with exit code 0, without asking any other
 * server.
 */
#include <gtest/gtest.h>
#include <signal.h>

#include <QElapsedTimer>
#include <QThread>

#include "app/ProgramProcess.h"
#include "support/TempDir.h"
#include "update/HttpServerProcess.h"

using updatetest::THttpServerProcess;

TEST(UpdateProcess, TerminationDuringAnUpdateCheckEndsTheProgramAtOnce) {
  TProgramWorld world;
  // Keeps any proxy set in the environment from taking the requests to the local server.
  world.SetVariable(QStringLiteral("no_proxy"), QStringLiteral("127.0.0.1"));
  const testsupport::TempDir folder;
  const std::string silentLog = folder / "silent.log";
  THttpServerProcess silent(THttpServerProcess::Misbehaving({"silent"}), silentLog);
  // Every server keeps the check waiting; it is due at once.
  std::string settings = "[WebUpdateForm]\nAutoCheck=3\nCheckDelay=0\n";
  for (int i = 1; i <= 3; ++i) settings += "Server" + std::to_string(i) + "=" + silent.Url("updates/") + "\n";
  testsupport::WriteFile(world.ConfigFile(), settings);

  TRunningCopy copy(world);
  QProcess& program = copy.Process();
  QElapsedTimer clock;
  clock.start();
  // The server writes "connection" to its log when the check reaches it; until then SIGTERM would
  // not land during a check.
  while (testsupport::ReadFile(silentLog).find("connection") == std::string::npos && clock.elapsed() < 30000) {
    QThread::msleep(20);
  }
  ASSERT_EQ(program.state(), QProcess::Running);
  ASSERT_LT(clock.elapsed(), 30000) << "the check never asked the server";

  clock.restart();
  kill(static_cast<pid_t>(program.processId()), SIGTERM);
  // Waiting up to a minute lets a slow exit fail on the timing check below.
  ASSERT_TRUE(program.waitForFinished(60000));
  EXPECT_LT(clock.elapsed(), 2000);
  EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(program.exitCode(), 0);
  // The check went no further than the server it was waiting for.
  EXPECT_EQ(testsupport::ReadFile(silentLog), "connection\n");
}
