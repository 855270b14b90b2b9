#include <gtest/gtest.h>

#include <chrono>

#include "app/ProgramProcess.h"
#include "config/Kript.h"
#include "remote/RemoteEntry.h"
#include "support/RemoteServers.h"
#include "support/RandomBytes.h"

using namespace std::chrono_literals;
using testsupport::ReadFile;
using testsupport::RunCommand;
using testsupport::ShellQuote;
using testsupport::WriteFile;

namespace {

// The settings of a world whose runs archive source/ and fetch the remote list.
void ConfigureRemote(const TProgramWorld& world, const std::string& remoteKeys, const std::string& remoteList) {
  world.ConfigureArchiving();
  WriteFile(world.ProgramFolder() + "Nolt2.ini",
            "[Архивиране]\r\nПът до архивите=" + world.ArchiveFolder() + "\r\nTimeOut=10000\r\n" + remoteKeys);
  WriteFile(world.ProgramFolder() + "NoltSSH.lst", remoteList + "\r\n");
}

// The bytes an archive holds under the name a file of this machine is stored as.
std::string Stored(const std::string& archive, const std::string& path) {
  return RunCommand("unzip -p " + ShellQuote(archive) + " " + ShellQuote(path.substr(1))).output;
}

class RemoteProgramTest : public ::testing::Test {
 protected:
  std::string Archive() const { return world.ArchiveFolder() + "Data01.zip"; }
  std::string Log() const { return ReadFile(world.ArchiveFolder() + "Data01.log"); }
  std::string Tmp() const { return world.ArchiveFolder() + "tmp/"; }

  TProgramWorld world;
  testsupport::TempDir served;
};

TEST_F(RemoteProgramTest, StartArchivesTheFilesFetchedOverSftp) {
  const TSshServer server;
  const std::string docs = served / "docs";
  WriteFile(docs + "/a.txt", "alpha");
  WriteFile(docs + "/b.bin", testsupport::RandomBytes(300000));
  ConfigureRemote(world,
                  "Protocol=0\r\nHost SSH=" + server.Address() + "\r\nUser SSH=" + TSshServer::UserName() +
                      "\r\nPrivKey SSH=" + TSshServer::ClientKey("ed25519") + "\r\n",
                  docs + "/*");

  ASSERT_EQ(world.Run({QStringLiteral("START")}, 60s), 0) << Log();
  const std::string copies = Tmp() + LocalFolderOf(docs);
  EXPECT_EQ(Stored(Archive(), copies + "a.txt"), "alpha");
  EXPECT_EQ(Stored(Archive(), copies + "b.bin"), ReadFile(docs + "/b.bin"));
  EXPECT_EQ(RunCommand("unzip -tq " + ShellQuote(Archive())).exitCode, 0);
  EXPECT_NE(Log().find("Download files...\r\nOpening " + server.Address() + " - Ok\r\n"), std::string::npos);
}

TEST_F(RemoteProgramTest, StartArchivesTheFilesFetchedOverFtp) {
  const TFtpServer server(kTestUser, kTestPassword);
  WriteFile(server.Root() + "docs/a.txt", "alpha");
  WriteFile(server.Root() + "top.bin", testsupport::RandomBytes(300000));
  // The stored password is enciphered with the key of the per-user store.
  WriteFile(world.ConfigFile(), "[General]\nCipherKey=remote-test\n");
  TKript kript;
  kript.SetKod("remote-test");
  ConfigureRemote(world,
                  "Protocol=1\r\nHost SSH=" + server.Address() + "\r\nUser SSH=" + kTestUser + "\r\nPass SSH=" +
                      *kript.Encipher(kTestPassword).Stored + "\r\n",
                  "/docs/a.txt\r\n/top.bin");

  ASSERT_EQ(world.Run({QStringLiteral("START")}, 60s), 0) << Log();
  EXPECT_EQ(Stored(Archive(), Tmp() + "docs/a.txt"), "alpha");
  EXPECT_EQ(Stored(Archive(), Tmp() + "top.bin"), ReadFile(server.Root() + "top.bin"));
  EXPECT_EQ(Log().find(kTestPassword), std::string::npos);
}

TEST_F(RemoteProgramTest, AnUnreachableServerIsAnErrorOfTheRun) {
  const std::string address = "127.0.0.1:" + std::to_string(testsupport::FreePort());
  ConfigureRemote(world, "Protocol=0\r\nHost SSH=" + address + "\r\nUser SSH=nobody\r\n", "/srv/a.txt");

  EXPECT_EQ(world.Run({QStringLiteral("START")}, 60s), 2);
  const std::string log = Log();
  EXPECT_NE(log.find("Opening " + address + " - Error: cannot connect to "), std::string::npos) << log;
  EXPECT_NE(log.find("Found 1 errors!"), std::string::npos) << log;
  // The local files are archived all the same.
  EXPECT_NE(RunCommand("unzip -l " + ShellQuote(Archive())).output.find("source/notes.txt"), std::string::npos);
}

}  // namespace
