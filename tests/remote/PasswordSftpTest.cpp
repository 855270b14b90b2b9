#include <gtest/gtest.h>

#include "platform/FileFacts.h"
#include "remote/FetchHarness.h"
#include "support/RemoteServers.h"

using testsupport::ReadFile;
using testsupport::WriteFile;

namespace {

class PasswordSftpTest : public ::testing::Test {
 protected:
  void UseServer(const TPasswordSftpServer& server) {
    fetch.Settings.RemoteHost = server.Address();
    fetch.Settings.RemoteUser = kTestUser;
    fetch.Settings.RemotePassword = kTestPassword;
    WriteFile(folder + "/a.txt", "alpha");
    fetch.Remote = {folder + "/a.txt"};
  }
  std::string Copy(const std::string& name) const { return fetch.CopyOf(folder) + name; }

  TFetchHarness fetch;
  const std::string folder = fetch.Served() + "srv";
};

TEST_F(PasswordSftpTest, ThePasswordLogsInWhateverTheKeyFileIs) {
  const TPasswordSftpServer server(kTestUser, kTestPassword);
  UseServer(server);
  WriteFile(fetch.Served() + "garbage.key", "-----BEGIN OPENSSH PRIVATE KEY-----\nnot a key\n");
  fetch.Settings.SkipUnchangedRemote = false;
  const std::string locked = fetch.Served() + "locked.key";
  testsupport::RunCommand("ssh-keygen -q -t ed25519 -N 'passphrase' -f " + testsupport::ShellQuote(locked));
  for (const std::string& key : {std::string(), fetch.Served() + "missing.key", fetch.Served() + "garbage.key", locked,
                                 fetch.Served()}) {
    fetch.Settings.RemotePrivateKey = key;
    const std::string log = fetch.Fetch();
    EXPECT_EQ(log, "Opening " + server.Address() + " - Ok\r\nOpening " + folder + " - Ok\r\na.txt - Ok\r\n") << key;
  }
  EXPECT_EQ(fetch.Errors, 0);
}

TEST_F(PasswordSftpTest, AKeyboardInteractivePromptIsAnsweredWithThePassword) {
  TPasswordSftpServer::TOptions options;
  options.KeyboardInteractive = true;
  const TPasswordSftpServer server(kTestUser, kTestPassword, options);
  UseServer(server);
  EXPECT_EQ(fetch.Fetch(), "Opening " + server.Address() + " - Ok\r\nOpening " + folder + " - Ok\r\na.txt - Ok\r\n");
  EXPECT_EQ(ReadFile(Copy("a.txt")), "alpha");
}

TEST_F(PasswordSftpTest, AWrongPasswordKeepsTheLastCopiesAndIsNeverWrittenDown) {
  const TPasswordSftpServer server(kTestUser, kTestPassword);
  UseServer(server);
  EXPECT_EQ(CountOf(fetch.Fetch(), " - Ok\r\n"), 3);
  const auto fetched = fetch.Fetcher.FetchedFiles();
  ASSERT_TRUE(fetched.has_value());

  const std::string wrong = "Wr0ng!pw";
  fetch.Settings.RemotePassword = wrong;
  WriteFile(folder + "/a.txt", "changed on the server");
  const std::string log = fetch.Fetch();
  EXPECT_EQ(log.rfind("Opening " + server.Address() + " - Error: ", 0), 0u) << log;
  EXPECT_EQ(CountOf(log, "\r\n"), 1) << log;
  EXPECT_EQ(log.find(wrong), std::string::npos);
  EXPECT_EQ(log.find(kTestPassword), std::string::npos);
  EXPECT_EQ(fetch.Errors, 1);
  EXPECT_EQ(fetch.Fetcher.FetchedFiles(), fetched);
  EXPECT_EQ(ReadFile(Copy("a.txt")), "alpha");
}

TEST_F(PasswordSftpTest, NamesThatAreNoPlainFileNameNeverBecomeFiles) {
  TPasswordSftpServer::TOptions options;
  options.ExtraNames = {"../escaped", "a/b", "..", "forged\r\nx - Ok"};
  const TPasswordSftpServer server(kTestUser, kTestPassword, options);
  UseServer(server);
  fetch.Remote = {folder + "/*"};

  const std::string log = fetch.Fetch();
  for (const char* line : {"../escaped - Error: not a safe file name\r\n", "a/b - Error: not a safe file name\r\n",
                           ".. - Error: not a safe file name\r\n", "forged??x - Ok - Error: not a safe file name\r\n",
                           "a.txt - Ok\r\n"}) {
    EXPECT_EQ(CountOf(log, line), 1) << line << log;
  }
  EXPECT_EQ(fetch.Errors, 4);
  EXPECT_FALSE(platform::GetFileFacts(fetch.CopyOf(fetch.Served()) + "escaped").has_value());
  EXPECT_FALSE(platform::GetFileFacts(Copy("a")).has_value());
  EXPECT_EQ(ReadFile(Copy("a.txt")), "alpha");
}

}  // namespace
