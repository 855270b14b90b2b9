#include <gtest/gtest.h>

#include <sys/stat.h>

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

TEST_F(PasswordSftpTest, AKeyThatCannotBeReadIsSaidSoAndNeverReplacedByThePassword) {
  const TPasswordSftpServer server(kTestUser, kTestPassword);
  UseServer(server);
  fetch.Settings.SkipUnchangedRemote = false;
  const std::string garbage = fetch.Served() + "garbage.key";
  WriteFile(garbage, "-----BEGIN OPENSSH PRIVATE KEY-----\nnot a key\n");
  const std::string locked = fetch.Served() + "locked.key";
  testsupport::RunCommand("ssh-keygen -q -t ed25519 -N 'pass phrase' -f " + testsupport::ShellQuote(locked));
  const std::string right = fetch.Served() + "right.pass";
  const std::string wrong = fetch.Served() + "wrong.pass";
  const std::string open = fetch.Served() + "open.pass";
  for (const auto& [path, text] : {std::pair{right, "pass phrase\n"}, {wrong, "other"}, {open, "pass phrase"}}) {
    WriteFile(path, text);
    chmod(path.c_str(), path == open ? 0644 : 0600);
  }
  const struct {
    std::string key, passphraseFile, why;  // why the key cannot be read; empty when it can
  } cases[] = {
      {"", "", ""},
      {locked, right, ""},
      {fetch.Served() + "missing.key", "", "No such file or directory"},
      {garbage, "", "it is not a private key this program can read"},
      {locked, "", "it is protected by a passphrase; type it in the settings or name a file that holds it (no "
                   "password file is named and the keyring cannot be used"},
      {locked, wrong, "the passphrase in " + wrong + " does not open it"},
      {locked, open, "it is protected by a passphrase; the password file " + open + " may be read or changed by "
                     "others; make it readable by its owner only (chmod 600)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key + " " + c.passphraseFile);
    fetch.Settings.RemotePrivateKey = c.key;
    fetch.Settings.RemoteKeyPassphraseFile = c.passphraseFile;
    const std::string log = fetch.Fetch();
    // The keyring's own words for why it cannot be used may follow the reason.
    EXPECT_TRUE(log.starts_with(c.why.empty() ? "Opening " + server.Address() + " - Ok\r\nOpening " + folder +
                                                    " - Ok\r\na.txt - Ok\r\n"
                                              : "Opening " + server.Address() + " - Error: cannot read the private key " +
                                                    c.key + ": " + c.why))
        << log;
    EXPECT_EQ(CountOf(log, "\r\n"), c.why.empty() ? 3 : 1) << log;
  }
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
  const std::string escapes = "title\x1b]0;owned\x07.txt";
  options.ExtraNames = {"../escaped", "a/b", "..", "forged\r\nx - Ok", escapes};
  const TPasswordSftpServer server(kTestUser, kTestPassword, options);
  UseServer(server);
  // A name picked in the browser is an entry of its own, outside the wildcard;
  // an entry without a name names the folder.
  fetch.Remote = {folder + "/*", folder + "/" + escapes, folder + "/"};

  const std::string log = fetch.Fetch();
  for (const char* line : {"../escaped - Error: not a safe file name\r\n", "a/b - Error: not a safe file name\r\n",
                           ".. - Error: not a safe file name\r\n", "forged??x - Ok - Error: not a safe file name\r\n",
                           "a.txt - Ok\r\n"}) {
    EXPECT_EQ(CountOf(log, line), 1) << line << log;
  }
  EXPECT_EQ(CountOf(log, "title?]0;owned?.txt - Error: not a safe file name\r\n"), 2) << log;
  EXPECT_EQ(log.find('\x1b'), std::string::npos) << log;
  EXPECT_EQ(CountOf(log, folder + "/ - Error: not a safe file name\r\n"), 1) << log;
  EXPECT_EQ(fetch.Errors, 7);
  EXPECT_FALSE(platform::GetFileFacts(fetch.CopyOf(fetch.Served()) + "escaped").has_value());
  EXPECT_FALSE(platform::GetFileFacts(Copy("a")).has_value());
  EXPECT_FALSE(platform::GetFileFacts(Copy(escapes)).has_value());
  EXPECT_EQ(ReadFile(Copy("a.txt")), "alpha");
  EXPECT_EQ(fetch.Fetcher.FetchedFiles(), std::vector<std::string>{Copy("a.txt")});
}

}  // namespace
