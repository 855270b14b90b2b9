#include <signal.h>

#include <QLabel>
#include <QTest>
#include <chrono>

#include "support/RemoteServers.h"
#include "support/ScopedVariable.h"
#include "ui/settings/SettingsFormFixture.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The tab "Второ копие" with an rclone remote of the test's own, reached
// through a local sshd the test can make stop answering.
class SettingsOffsiteTest : public SettingsFormFixture {
 protected:
  SettingsOffsiteTest() {
    testsupport::WriteFile(folder / "rclone.conf", "[ssh]\ntype = sftp\nhost = 127.0.0.1\nport = " +
                                                       std::to_string(server_.Port()) + "\nuser = " +
                                                       TSshServer::UserName() + "\nkey_file = " +
                                                       TSshServer::ClientKey("ed25519") + "\n");
  }

  QString Result() { return Find<QLabel>("lOffsiteResult").text(); }

  // Presses "Проверка"; the press itself returns at once whatever the destination does.
  void StartTest() {
    const auto pressed = Clock::now();
    Click("btnOffsiteTest");
    EXPECT_LT(Clock::now() - pressed, 1s);
  }

  TSshServer server_;
  testsupport::ScopedVariable config_{"RCLONE_CONFIG", folder / "rclone.conf"};
  const QString setting_ = QString::fromStdString("ssh:" + folder.Path());
};

TEST_F(SettingsOffsiteTest, TheTestRunsBesideTheWindowAndSaysItsResultWhenItComes) {
  Click("rbOffsiteRemote");
  Type("eOffsiteRemote", setting_);
  server_.Process().Signal(SIGSTOP);

  StartTest();
  EXPECT_EQ(Result(), "Проверка на " + setting_ + "...");
  EXPECT_EQ(Find<QWidget>("TabSheet5").cursor().shape(), Qt::BusyCursor);
  // Pressed again while the first waits: one test goes on, and one result comes.
  QTest::qWait(300);
  StartTest();
  QTest::qWait(300);
  EXPECT_EQ(Result(), "Проверка на " + setting_ + "...");

  server_.Process().Signal(SIGCONT);
  EXPECT_TRUE(QTest::qWaitFor([&] { return !Result().startsWith("Проверка"); }, 60000));
  EXPECT_EQ(Result(), "Мястото за второ копие " + setting_ + " е достъпно.");
  EXPECT_NE(Find<QWidget>("TabSheet5").cursor().shape(), Qt::BusyCursor);
}

TEST_F(SettingsOffsiteTest, ClosingTheDialogGivesUpATestThatWaitsAtOnce) {
  Click("rbOffsiteRemote");
  Type("eOffsiteRemote", setting_);
  server_.Process().Signal(SIGSTOP);
  StartTest();
  QTest::qWait(300);

  const auto closing = Clock::now();
  Click("btnCancel");
  EXPECT_LT(Clock::now() - closing, 3s);
  EXPECT_TRUE(Form().isHidden());
  server_.Process().Signal(SIGCONT);
  // No result comes to a closed dialog.
  QTest::qWait(1000);
  EXPECT_EQ(Result(), "Проверка на " + setting_ + "...");
  // Nor to one destroyed while a test waits.
  server_.Process().Signal(SIGSTOP);
  ResetForm();
  Click("rbOffsiteRemote");
  Type("eOffsiteRemote", setting_);
  StartTest();
  const auto destroying = Clock::now();
  ResetForm();
  EXPECT_LT(Clock::now() - destroying, 3s);
  server_.Process().Signal(SIGCONT);
}

}  // namespace
