#include "remote/RemoteSession.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <QCoreApplication>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>

#include "support/RemoteServers.h"
#include "support/TempDir.h"

namespace {

using namespace std::chrono_literals;

class TRefusingTrust : public IHostKeyTrust {
 public:
  bool TrustNewHost(const THostKeyFacts&) override { return false; }
  bool ReplaceChangedKey(const THostKeyFacts&) override { return false; }
};

// The call runs until the window gives it up, a little after it began.
void CallGivenUp(TRemoteSession& session, std::function<void(TRemoteClients&)> work) {
  QTimer::singleShot(200, &session, [&session] { session.Abandon(); });
  EXPECT_THROW(session.Call(std::move(work)), ERemoteCallAbandoned);
}

bool WaitFor(const std::atomic<bool>& flag, std::chrono::milliseconds longest) {
  const auto until = std::chrono::steady_clock::now() + longest;
  while (!flag && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(20ms);
  return flag;
}

// A server that says nothing holds a call given up no longer than it takes
// to cut its connection, whatever the time-out.
TEST(RemoteSessionTest, ACallGivenUpStopsWaitingForASilentServerAtOnce) {
  int argc = 0;
  QCoreApplication application(argc, nullptr);
  testsupport::TempDir folder;
  TSshServer server;
  server.Process().Signal(SIGSTOP);
  TSftpLogin login;
  login.Host = "127.0.0.1";
  login.Port = server.Port();
  login.User = TSshServer::UserName();
  login.PrivateKeyPath = TSshServer::ClientKey("ed25519");
  login.Timeout = 300s;
  login.KnownHostsPath = folder / "known_hosts";
  const auto ended = std::make_shared<std::atomic<bool>>(false);
  {
    TRemoteSession session;
    CallGivenUp(session, [login, ended](TRemoteClients& clients) {
      TRefusingTrust trust;
      try {
        clients.Sftp.Open(login, trust);
      } catch (const std::exception&) {
        // The cut is what ends it.
      }
      *ended = true;
    });
  }
  EXPECT_TRUE(WaitFor(*ended, 5s));
  server.Process().Signal(SIGCONT);
}

// A worker still inside the server's libraries while the program's end tears
// them down would crash it: the end waits for the worker of a call given up.
TEST(RemoteSessionTest, TheProgramsEndWaitsForTheWorkerOfACallGivenUp) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        int argc = 0;
        QCoreApplication application(argc, nullptr);
        TRemoteSession session;
        CallGivenUp(session, [](TRemoteClients&) {
          std::this_thread::sleep_for(500ms);
          std::fputs("the worker ended\n", stderr);
        });
        std::exit(0);
      },
      testing::ExitedWithCode(0), "the worker ended");
}

}  // namespace
