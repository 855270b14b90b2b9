#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <filesystem>

#include <chrono>

#include "platform/FileFacts.h"
#include "remote/FetchHarness.h"
#include "support/ScopedUmask.h"
#include "remote/FtpClient.h"
#include "remote/RemoteError.h"
#include "support/RemoteServers.h"
#include "support/RandomBytes.h"
#include "support/TempDir.h"

using testsupport::RandomBytes;
using testsupport::ReadFile;
using testsupport::WriteFile;

namespace {

bool Exists(const std::string& path) { return platform::GetFileFacts(path).has_value(); }

class FtpFetchTest : public ::testing::Test {
 protected:
  FtpFetchTest() {
    fetch.Settings.RemoteProtocol = kProtocolFtp;
    fetch.Settings.RemoteHost = server.Address();
    fetch.Settings.RemoteUser = kTestUser;
    fetch.Settings.RemotePassword = kTestPassword;
  }
  std::string HostLine() const { return "Opening " + server.Address() + " - Ok\r\n"; }

  TFtpServer server{kTestUser, kTestPassword};
  TFetchHarness fetch;
};

TEST_F(FtpFetchTest, NamedAndWildcardEntriesWithTheirFolders) {
  const testsupport::ScopedUmask umask(0);  // copies must be private all the same
  const std::string large = RandomBytes(2 * 1048576 + 3);
  WriteFile(server.Root() + "srv/a.txt", "alpha");
  WriteFile(server.Root() + "srv/b.bin", large);
  WriteFile(server.Root() + "srv/sub/c.txt", "not entered");
  WriteFile(server.Root() + "top.txt", "at the root");
  fetch.Remote = {"/top.txt", "/srv/*.txt", "/srv/missing", "/nowhere/x"};

  const std::string log = fetch.Fetch();
  EXPECT_EQ(log.find(HostLine() + "Opening / - Ok\r\ntop.txt - Ok\r\nOpening /srv - Ok\r\n"), 0u) << log;
  EXPECT_EQ(CountOf(log, "a.txt - Ok\r\n"), 1) << log;
  EXPECT_EQ(CountOf(log, "b.bin - Ok\r\n"), 1) << log;
  EXPECT_NE(log.find("Opening /nowhere - Not found: cannot list /nowhere: "), std::string::npos) << log;
  EXPECT_EQ(CountOf(log, "\r\n"), 7) << log;
  EXPECT_EQ(fetch.Errors, 1);
  EXPECT_EQ(ReadFile(fetch.Tmp() + "top.txt"), "at the root");  // a root entry lands in tmp itself
  EXPECT_EQ(ReadFile(fetch.Tmp() + "srv/b.bin"), large);
  EXPECT_FALSE(Exists(fetch.Tmp() + "srv/sub"));
  EXPECT_EQ(ModeOf(fetch.Tmp() + "srv/a.txt"), 0600u);
  EXPECT_EQ(ModeOf(fetch.Tmp() + "srv"), 0700u);
  // All files of the folder came; the mask picks those archived.
  const std::vector<std::string> expected{fetch.Tmp() + "top.txt", fetch.Tmp() + "srv/a.txt",
                                          fetch.Tmp() + "srv/missing"};
  EXPECT_EQ(*fetch.Fetcher.FetchedFiles(), expected);
}

TEST_F(FtpFetchTest, UnchangedFilesAreNotFetchedAgainUntilTheirTimeChanges) {
  WriteFile(server.Root() + "srv/a.txt", "alpha");
  WriteFile(server.Root() + "srv/b.txt", "beta");
  const TDateTime written = platform::EncodeDateTime({2022, 2, 2, 12, 30, 0, 0});
  platform::SetLastWriteTime(server.Root() + "srv/a.txt", written);
  platform::SetLastWriteTime(server.Root() + "srv/b.txt", written);
  fetch.Remote = {"/srv/*"};
  fetch.Fetch();
  ASSERT_EQ(fetch.Transfers, 2);

  EXPECT_EQ(CountOf(fetch.Fetch(), " - Not modified\r\n"), 2);
  EXPECT_EQ(fetch.Transfers, 2);
  platform::SetLastWriteTime(server.Root() + "srv/b.txt", written - 3);
  const std::string third = fetch.Fetch();
  EXPECT_EQ(CountOf(third, "b.txt - Ok\r\n"), 1) << third;
  EXPECT_EQ(fetch.Transfers, 3);
  EXPECT_EQ(fetch.Errors, 0);
  EXPECT_EQ(ReadFile(fetch.Tmp() + "srv/a.txt"), "alpha");
}

TEST_F(FtpFetchTest, AFileNamedTwiceKeepsItsFirstCopy) {
  WriteFile(server.Root() + "srv/a.txt", "alpha");
  fetch.Settings.SkipUnchangedRemote = false;
  fetch.Remote = {"/srv/a.txt", "/srv/*"};

  const std::string log = fetch.Fetch();
  EXPECT_EQ(log, HostLine() + "Opening /srv - Ok\r\na.txt - Ok\r\n");
  EXPECT_EQ(fetch.Errors, 0);
  EXPECT_EQ(fetch.Transfers, 1);
  EXPECT_EQ(ReadFile(fetch.Tmp() + "srv/a.txt"), "alpha");
  // Archived once: the engines would take a second one for a duplicate.
  EXPECT_EQ(*fetch.Fetcher.FetchedFiles(), std::vector<std::string>{fetch.Tmp() + "srv/a.txt"});
}

TEST_F(FtpFetchTest, AWrongPasswordIsAConnectionErrorWithoutThePassword) {
  WriteFile(server.Root() + "a.txt", "alpha");
  fetch.Remote = {"/a.txt"};
  fetch.Settings.RemotePassword = "Wrong!pw";
  const std::string log = fetch.Fetch();
  EXPECT_EQ(log.rfind("Opening " + server.Address() + " - Error: ", 0), 0u) << log;
  EXPECT_EQ(log.find("Wrong!pw"), std::string::npos);
  EXPECT_EQ(fetch.Errors, 1);
  EXPECT_FALSE(fetch.Fetcher.FetchedFiles().has_value());
}

TEST_F(FtpFetchTest, ACutConnectionLeavesNoPartialCopy) {
  WriteFile(server.Root() + "big.bin", RandomBytes(16 * 1048576));
  fetch.Remote = {"/big.bin"};
  fetch.OnBlock = [this] { server.Process().Kill(); };
  const std::string log = fetch.Fetch();
  EXPECT_EQ(log, HostLine() + "Opening / - Ok\r\nbig.bin - Error download\r\n");
  EXPECT_EQ(fetch.Errors, 1);
  EXPECT_FALSE(Exists(fetch.Tmp() + "big.bin"));
}

TEST_F(FtpFetchTest, ASilentServerIsGivenUpAfterTheTimeout) {
  using namespace std::chrono;
  fetch.Settings.RemoteTimeout = 1000;
  WriteFile(server.Root() + "big.bin", RandomBytes(16 * 1048576));
  fetch.Remote = {"/big.bin"};
  fetch.OnBlock = [this] { server.Process().Signal(SIGSTOP); };
  auto start = steady_clock::now();
  EXPECT_EQ(fetch.Fetch(), HostLine() + "Opening / - Ok\r\nbig.bin - Error download\r\n");
  EXPECT_LT(steady_clock::now() - start, seconds(10));
  EXPECT_FALSE(Exists(fetch.Tmp() + "big.bin"));

  // The server is still there but says nothing: no greeting comes.
  fetch.OnBlock = nullptr;
  start = steady_clock::now();
  const std::string log = fetch.Fetch();
  EXPECT_EQ(log.rfind("Opening " + server.Address() + " - Error: ", 0), 0u) << log;
  EXPECT_LT(steady_clock::now() - start, seconds(10));
  server.Process().Signal(SIGCONT);
}

TEST_F(FtpFetchTest, AForeignTmpIsLeftAloneAndNothingIsFetched) {
  WriteFile(fetch.Tmp() + "mine.txt", "someone else's");
  WriteFile(server.Root() + "a.txt", "alpha");
  fetch.Remote = {"/a.txt"};
  const std::string log = fetch.Fetch();
  EXPECT_EQ(log, HostLine() + fetch.Tmp() + " - Error: " + fetch.Settings.ArchiveFolder +
                     "tmp is not a folder of this program; it is left alone\r\n");
  EXPECT_EQ(fetch.Errors, 1);
  EXPECT_EQ(ReadFile(fetch.Tmp() + "mine.txt"), "someone else's");
  EXPECT_FALSE(Exists(fetch.Tmp() + "a.txt"));
}

TEST_F(FtpFetchTest, ALinkInTheStagingFoldersIsNeverFollowed) {
  // A file elsewhere with the size and time of the remote one is no earlier
  // copy of it, whatever link leads there.
  testsupport::TempDir elsewhere;
  WriteFile(server.Root() + "srv/data/a.txt", "alpha");
  fetch.Remote = {"/srv/data/a.txt"};
  fetch.Fetch();
  WriteFile(elsewhere / "data/a.txt", "other");
  platform::SetLastWriteTime(elsewhere / "data/a.txt",
                             platform::GetFileFacts(fetch.Tmp() + "srv/data/a.txt")->lastWrite);
  // "tmp" becomes "tmp2" at the next fetch.
  std::filesystem::remove_all(fetch.Tmp() + "srv");
  ASSERT_EQ(symlink(elsewhere.Path().c_str(), (fetch.Tmp() + "srv").c_str()), 0);

  EXPECT_EQ(fetch.Fetch(), HostLine() + "Opening /srv/data - Ok\r\na.txt - Ok\r\n");
  EXPECT_EQ(ReadFile(fetch.Tmp() + "srv/data/a.txt"), "alpha");
  EXPECT_EQ(ReadFile(elsewhere / "data/a.txt"), "other");
}

TEST_F(FtpFetchTest, WhatTheRemoteBrowserAsks) {
  WriteFile(server.Root() + "srv/file.txt", "12345");
  TFtpClient client;
  const int descriptors = OpenDescriptors();
  client.Connect({"127.0.0.1", server.Port(), kTestUser, kTestPassword, std::chrono::seconds(10)});
  EXPECT_TRUE(client.IsConnected());
  EXPECT_EQ(client.CurrentDirectory(), "/");
  EXPECT_EQ(client.ChangeDirectory("srv"), "/srv");
  EXPECT_EQ(client.ChangeDirectory("/srv/.."), "/");
  EXPECT_THROW(client.ChangeDirectory("/missing"), ERemoteError);
  const auto items = client.List("/");
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].Name, "srv");
  EXPECT_EQ(items[0].Kind, TRemoteItemKind::Folder);
  EXPECT_EQ(client.List("/srv")[0].Size, 5u);
  client.Disconnect();
  EXPECT_FALSE(client.IsConnected());
  EXPECT_EQ(OpenDescriptors(), descriptors);
}

}  // namespace
