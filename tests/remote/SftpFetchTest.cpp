/*
 * Runs whole SFTP fetches through TFetchHarness against a local SSH server. Each test checks the
 * exact log text, the Errors and Transfers counters, the local copies and the FetchedFiles list.
 * The fixture sets the SFTP protocol, test user and ed25519 key, and creates a srv folder under
 * the harness's served root. HostLine and FolderLine build the "Opening ... - Ok" lines a fetch
 * writes on connecting and on entering a folder, and Copy maps a remote name to where the harness
 * keeps its copy. Tests use the OnBlock hook to kill, freeze or stop the fetch, or to change a
 * file, while a transfer is under way.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <regex>
#include <thread>
#include <utility>

#include "platform/FileFacts.h"
#include "platform/InputFile.h"
#include "remote/FetchHarness.h"
#include "support/ScopedUmask.h"
#include "remote/RemoteEntry.h"
#include "support/RemoteServers.h"
#include "support/ServerProcess.h"
#include "support/ScopedVariable.h"
#include "support/RandomBytes.h"

using testsupport::RandomBytes;
using testsupport::ReadFile;
using testsupport::WriteFile;

namespace {

// True when GetFileFacts finds anything at the path, of any kind.
bool Exists(const std::string& path) { return platform::GetFileFacts(path).has_value(); }

// Round trip through the DOS date-time format, which keeps seconds in two-second steps: 10:00:03
// comes back as 10:00:02, the time a copy is expected to carry.
TDateTime DosRounded(TDateTime time) { return platform::FromDosDateTime(platform::ToDosDateTime(time)); }

class SftpFetchTest : public ::testing::Test {
 protected:
  SftpFetchTest() {
    fetch.Settings.RemoteProtocol = kProtocolSftp;
    fetch.Settings.RemoteHost = server.Address();
    fetch.Settings.RemoteUser = TSshServer::UserName();
    fetch.Settings.RemotePrivateKey = TSshServer::ClientKey("ed25519");
    // Made up front so tests that only add a fifo or a link to it find the folder already there.
    mkdir(folder.c_str(), 0755);
  }

  std::string HostLine() const { return "Opening " + server.Address() + " - Ok\r\n"; }
  std::string FolderLine(const std::string& path) const { return "Opening " + path + " - Ok\r\n"; }
  std::string Copy(const std::string& name) const { return fetch.CopyOf(folder) + name; }

  TSshServer server;
  TFetchHarness fetch;
  // Initialised after fetch because it is declared after it; it calls fetch.Served(), so the two
  // members must keep this order.
  const std::string folder = fetch.Served() + "srv";
};

TEST_F(SftpFetchTest, KeysOfEveryTypeSshKeygenMakesLogIn) {
  WriteFile(folder + "/a.txt", "alpha");
  fetch.Remote = {folder + "/a.txt"};
  fetch.Settings.SkipUnchangedRemote = false;
  // The same server and file for each key type; with SkipUnchangedRemote off, every round
  // transfers again and logs Ok rather than Not modified.
  for (const char* type : {"rsa", "ecdsa", "ed25519"}) {
    fetch.Settings.RemotePrivateKey = TSshServer::ClientKey(type);
    EXPECT_EQ(fetch.Fetch(), HostLine() + FolderLine(folder) + "a.txt - Ok\r\n") << type;
  }
  EXPECT_EQ(fetch.Errors, 0);
  EXPECT_EQ(ReadFile(Copy("a.txt")), "alpha");
}

TEST_F(SftpFetchTest, AWildcardTakesTheRegularFilesOfItsFolder) {
  const testsupport::ScopedUmask umask(0);  // copies must be private all the same
  // 3 * 1048576 + 17 = 3145745 bytes, an odd size that leaves a short piece at the end of the
  // read.
  const std::string large = RandomBytes(3 * 1048576 + 17);
  WriteFile(folder + "/a.txt", "alpha");
  WriteFile(folder + "/b.bin", large);
  WriteFile(folder + "/sub/c.txt", "not entered");
  ASSERT_EQ(symlink("a.txt", (folder + "/link.txt").c_str()), 0);
  ASSERT_EQ(symlink("sub", (folder + "/linked-folder").c_str()), 0);
  ASSERT_EQ(mkfifo((folder + "/pipe").c_str(), 0600), 0);
  fetch.Remote = {folder + "/*"};

  const std::string log = fetch.Fetch();
  // The host and srv are opened; nothing under sub or linked-folder is entered.
  EXPECT_EQ(CountOf(log, "Opening "), 2) << log;
  EXPECT_EQ(log.find(HostLine() + FolderLine(folder)), 0u) << log;
  for (const char* line : {"a.txt - Ok\r\n", "b.bin - Ok\r\n", "link.txt - Ok\r\n"}) {
    EXPECT_EQ(CountOf(log, line), 1) << line << log;
  }
  // Five lines: two Opening lines and three files; sub, linked-folder and pipe add no line and no
  // error.
  EXPECT_EQ(CountOf(log, "\r\n"), 5) << log;
  EXPECT_EQ(fetch.Errors, 0);
  EXPECT_EQ(ReadFile(Copy("a.txt")), "alpha");
  EXPECT_EQ(ReadFile(Copy("b.bin")), large);
  EXPECT_EQ(ReadFile(Copy("link.txt")), "alpha");  // the file the link stands for
  EXPECT_FALSE(Exists(Copy("sub")));
  EXPECT_FALSE(Exists(Copy("pipe")));
  // Although the umask is 0, the copy is 0600 and the folders above it are 0700.
  EXPECT_EQ(ModeOf(Copy("b.bin")), 0600u);
  EXPECT_EQ(ModeOf(fetch.CopyOf(folder)), 0700u);
  EXPECT_EQ(ModeOf(fetch.Tmp()), 0700u);
  ASSERT_TRUE(fetch.Fetcher.FetchedFiles().has_value());
  std::vector<std::string> fetched = *fetch.Fetcher.FetchedFiles();
  // Sorted because the order of the files within the wildcard is not what is tested.
  std::sort(fetched.begin(), fetched.end());
  EXPECT_EQ(fetched, (std::vector<std::string>{Copy("a.txt"), Copy("b.bin"), Copy("link.txt")}));
}

TEST_F(SftpFetchTest, AFolderIsListedOnceForEachRunOfItsEntries) {
  const std::string one = fetch.Served() + "one";
  const std::string two = fetch.Served() + "two";
  const std::string none = fetch.Served() + "none";
  for (const char* name : {"a", "b", "d"}) WriteFile(one + "/" + name, name);
  WriteFile(two + "/c", "c");
  WriteFile(one + "/empty", "");
  // A mix of entries: runs of one and two, an empty entry, a file that does not exist, a folder
  // that does not exist, and a zero-byte file.
  fetch.Remote = {one + "/a", one + "/b", two + "/c", "", one + "/missing", one + "/d", none + "/x", one + "/empty"};

  // Trace: one is opened for a and b, two for c, one again for d; the blank entry and one/missing
  // write no line; none fails its Opening line; empty follows with no new Opening line.
  EXPECT_EQ(fetch.Fetch(), HostLine() + FolderLine(one) + "a - Ok\r\nb - Ok\r\n" + FolderLine(two) + "c - Ok\r\n" +
                               FolderLine(one) + "d - Ok\r\nOpening " + none + " - Not found: cannot open " + none +
                               ": no such folder\r\nempty - Ok\r\n");
  // Only the missing folder counts as an error; the blank entry and the missing file in an
  // existing folder count nothing.
  EXPECT_EQ(fetch.Errors, 1);
  const std::vector<std::string> expected{fetch.CopyOf(one) + "a",       fetch.CopyOf(one) + "b",
                                          fetch.CopyOf(two) + "c",       fetch.CopyOf(one) + "missing",
                                          fetch.CopyOf(one) + "d",       fetch.CopyOf(one) + "empty"};
  // one/missing is still named among the fetched files, while the blank entry and none/x are not.
  EXPECT_EQ(*fetch.Fetcher.FetchedFiles(), expected);
  // An empty file is a file: it is fetched, not reported missing later.
  EXPECT_EQ(ReadFile(fetch.CopyOf(one) + "empty"), "");
}

TEST_F(SftpFetchTest, UnchangedFilesComeFromTheLastRunAndATimeChangeIsFetchedAgain) {
  // An odd second, so DOS rounding changes it and the check below sees 10:00:02.
  const TDateTime written = platform::EncodeDateTime({2021, 6, 1, 10, 0, 3, 0});
  WriteFile(folder + "/a.txt", "alpha");
  WriteFile(folder + "/b.bin", RandomBytes(1048576));
  for (const char* name : {"/a.txt", "/b.bin"}) platform::SetLastWriteTime(folder + name, written);
  fetch.Remote = {folder + "/*"};

  fetch.Fetch();
  ASSERT_EQ(fetch.Transfers, 2);
  const std::string second = fetch.Fetch();
  // The second run finds both files unchanged, reuses the copies and logs Not modified twice.
  EXPECT_EQ(CountOf(second, " - Not modified\r\n"), 2) << second;
  EXPECT_EQ(fetch.Transfers, 2);  // nothing came over the network
  for (const char* name : {"a.txt", "b.bin"}) {
    EXPECT_EQ(ReadFile(Copy(name)), ReadFile(folder + "/" + name));
    EXPECT_DOUBLE_EQ(platform::GetFileFacts(Copy(name))->lastWrite, DosRounded(written)) << name;
    // The previous run's copies stay under Tmp2 in the local folder for this remote folder, and
    // must match the current copies.
    EXPECT_EQ(ReadFile(fetch.Tmp2() + LocalFolderOf(folder) + name), ReadFile(Copy(name)));
  }

  // 10:00:04 rounds to 10:00:04, no longer 10:00:02, so only the time tells that a.txt changed.
  platform::SetLastWriteTime(folder + "/a.txt", written + 1);  // same size, same bytes
  const std::string third = fetch.Fetch();
  EXPECT_EQ(CountOf(third, "a.txt - Ok\r\n"), 1) << third;
  EXPECT_EQ(CountOf(third, "b.bin - Not modified\r\n"), 1) << third;
  // 3 = the two first-run transfers plus a.txt now; b.bin still came from the last run.
  EXPECT_EQ(fetch.Transfers, 3);

  // A previous copy that cannot be read is no reason to skip the download.
  platform::SetOpenFailureForTesting([](const std::string& path) { return path.find("/tmp2/") != std::string::npos; });
  const std::string fourth = fetch.Fetch();
  platform::SetOpenFailureForTesting({});
  // Four Ok lines: host, folder and both files; b.bin is downloaded because its old copy could not
  // be read.
  EXPECT_EQ(CountOf(fourth, " - Ok\r\n"), 4) << fourth;
  EXPECT_EQ(fetch.Errors, 0);
  EXPECT_EQ(ReadFile(Copy("b.bin")), ReadFile(folder + "/b.bin"));
}

TEST_F(SftpFetchTest, AChangedHostKeyIsRefusedAndTheLastCopiesStay) {
  WriteFile(folder + "/a.txt", "alpha");
  fetch.Remote = {folder + "/a.txt"};
  fetch.Fetch();
  const std::string stored = ReadFile(fetch.KnownHosts());
  // rfind at 0 checks that the stored line starts with the bracketed host:port form and the
  // ed25519 key type.
  EXPECT_EQ(stored.rfind("[127.0.0.1]:" + std::to_string(server.Port()) + " ssh-ed25519 ", 0), 0u) << stored;
  const std::string before = server.HostKeyFingerprint();
  const auto fetched = fetch.Fetcher.FetchedFiles();

  server.ChangeHostKey();
  // The whole log is the refused host line, naming the stored and the current fingerprint; no
  // folder is opened.
  EXPECT_EQ(fetch.Fetch(), "Opening " + server.Address() + " - Error: the host key of [127.0.0.1]:" +
                               std::to_string(server.Port()) + " has changed (stored " + before + ", shown now " +
                               server.HostKeyFingerprint() + "); the connection is refused\r\n");
  EXPECT_EQ(fetch.Errors, 1);
  // A refused connection leaves the fetched list, the copies and known_hosts as the last run left
  // them.
  EXPECT_EQ(fetch.Fetcher.FetchedFiles(), fetched);
  EXPECT_EQ(ReadFile(Copy("a.txt")), "alpha");
  EXPECT_EQ(ReadFile(fetch.KnownHosts()), stored);
}

TEST_F(SftpFetchTest, ACutConnectionLeavesNoPartialCopyAndTheFetchEnds) {
  WriteFile(folder + "/big.bin", RandomBytes(8 * 1048576));
  WriteFile(folder + "/small.txt", "small");
  fetch.Remote = {folder + "/big.bin", folder + "/small.txt", fetch.Served() + "other/x"};
  // The server dies at the first block, in the middle of big.bin.
  fetch.OnBlock = [this] { server.Process().Kill(); };

  const std::string log = fetch.Fetch();
  // 8388608 = 8 * 1048576, the full size; the bytes that arrived before the kill come first.
  EXPECT_TRUE(std::regex_search(log, std::regex("\r\nbig\\.bin - Error download - [0-9]+/8388608\r\n"))) << log;
  // The connection is tried once more, and what it would have brought is named.
  EXPECT_NE(log.find("\r\nOpening " + server.Address() + " - Error: "), std::string::npos) << log;
  EXPECT_NE(log.find("\r\n" + folder + "/small.txt - Error: not fetched: the connection was lost and could not be "
                     "made again\r\n" + fetch.Served() + "other/x - Error: not fetched: the connection was lost and "
                     "could not be made again\r\n"),
            std::string::npos)
      << log;
  // Four errors: big.bin, the failed reconnect, small.txt and other/x.
  EXPECT_EQ(fetch.Errors, 4);
  EXPECT_FALSE(Exists(Copy("big.bin")));
}

// Files asked for and left out by the Stop are named and counted, whether
// named one by one or by a mask.
TEST_F(SftpFetchTest, StopEndsTheFetchBetweenBlocksAndNamesWhatItLeftOut) {
  WriteFile(folder + "/big.bin", RandomBytes(4 * 1048576));
  WriteFile(folder + "/small.txt", "small");
  fetch.Remote = {folder + "/big.bin", folder + "/small.txt"};
  fetch.OnBlock = [this] { fetch.StopRequested = true; };

  std::string log = fetch.Fetch();
  const std::string leftOut = folder + "/small.txt - Error: not fetched: the download was stopped\r\n";
  ASSERT_TRUE(log.ends_with(leftOut)) << log;
  // The named leftover line is cut off, so the $ anchor below proves the big.bin line comes right
  // before it.
  log.resize(log.size() - leftOut.size());
  // Five digits, 10000 to 99999 bytes: something arrived, then the Stop ended the transfer between
  // blocks.
  EXPECT_TRUE(std::regex_search(log, std::regex("\r\nbig\\.bin - Error download - [1-9][0-9]{4}/4194304\r\n$"))) << log;
  EXPECT_EQ(fetch.Errors, 2);
  EXPECT_FALSE(Exists(Copy("big.bin")));
  // big.bin is still named as fetched, though no copy of it exists.
  EXPECT_EQ(*fetch.Fetcher.FetchedFiles(), std::vector<std::string>{Copy("big.bin")});

  ASSERT_EQ(unlink((folder + "/small.txt").c_str()), 0);
  WriteFile(folder + "/other.bin", RandomBytes(4 * 1048576, 2));
  fetch.Remote = {folder + "/*.bin"};
  fetch.StopRequested = false;
  // The counter carries over between fetches, so it is reset to count this run alone.
  fetch.Errors = 0;
  log = fetch.Fetch();
  // Under the mask, one file is started and cut and the other is only named as stopped; which
  // comes first is not fixed, hence (big|other).
  EXPECT_EQ(CountOf(log, " - Error download - "), 1) << log;
  EXPECT_TRUE(std::regex_search(log, std::regex("\r\n(big|other)\\.bin - Error: not fetched: the download was stopped\r\n$")))
      << log;
  EXPECT_EQ(fetch.Errors, 2) << log;
}

TEST_F(SftpFetchTest, AFileThatShrinksWhileItIsReadEndsWithAnError) {
  const std::string path = folder + "/shrinking.bin";
  WriteFile(path, RandomBytes(4 * 1048576));
  fetch.Remote = {path};
  // At each block the file is cut to 100000 bytes, far short of its announced 4194304.
  fetch.OnBlock = [&path] { EXPECT_EQ(truncate(path.c_str(), 100000), 0); };

  const std::string log = fetch.Fetch();
  EXPECT_TRUE(std::regex_search(log, std::regex("\r\nshrinking\\.bin - Error download - [0-9]+/4194304\r\n$")))
      << log;
  EXPECT_EQ(fetch.Errors, 1);
  EXPECT_FALSE(Exists(Copy("shrinking.bin")));
}

TEST_F(SftpFetchTest, NamedPipesAreRefusedByTheirKindAndHoldNothingUp) {
  ASSERT_EQ(mkfifo((folder + "/pipe").c_str(), 0600), 0);
  ASSERT_EQ(symlink("pipe", (folder + "/to-pipe").c_str()), 0);
  WriteFile(folder + "/a.txt", "alpha");
  fetch.Remote = {folder + "/pipe", folder + "/to-pipe", folder + "/a.txt"};

  EXPECT_EQ(fetch.Fetch(), HostLine() + FolderLine(folder) +
                               "pipe - Error: not a regular file\r\nto-pipe - Error: not a regular file\r\n"
                               "a.txt - Ok\r\n");
  EXPECT_EQ(fetch.Errors, 2);
  // Both the pipe and the link to it are refused at once, without waiting out the read time-out.
  EXPECT_LT(fetch.Took, std::chrono::seconds(5));  // the time-out is 10 s
}

TEST_F(SftpFetchTest, AFileChangedWhileItIsReadIsKeptAndSaidSo) {
  const std::string content = RandomBytes(4 * 1048576);
  // Each case names a file, a change made to it during the first block, and the one log line that
  // change must bring.
  const struct {
    const char* name;
    std::function<void(const std::string& path)> change;
    const char* line;
  } cases[] = {
      {"grown.log", [](const std::string& path) { WriteFile(path, ReadFile(path) + "more"); },
       "grown.log - File size mishmash\r\n"},
      {"rewritten.bin",
       [](const std::string& path) {
         // In place, never shorter: a truncation would end the read early instead.
         const std::string bytes(4 * 1048576, 'n');
         const int fd = open(path.c_str(), O_WRONLY);
         ASSERT_GE(fd, 0);
         EXPECT_EQ(pwrite(fd, bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
         close(fd);
         // Bytes replaced in place leave the size alone, so the write time is moved one second on
         // for the change to be seen.
         platform::SetLastWriteTime(path, platform::Now() + 1);
       },
       "rewritten.bin - Error: changed while it was read\r\n"},
  };
  for (const auto& c : cases) {
    const std::string path = folder + "/" + c.name;
    WriteFile(path, content);
    fetch.Remote = {folder + "/*"};
    bool changed = false;
    fetch.OnBlock = [&] {
      // std::exchange returns false only the first time, so each case's change runs once; changed
      // is redeclared for each case.
      if (!std::exchange(changed, true)) c.change(path);
    };
    const std::string log = fetch.Fetch();
    EXPECT_EQ(CountOf(log, c.line), 1) << log;
    // The copy is archived: the user has a copy of the file, if not one of a single moment.
    EXPECT_EQ(ReadFile(Copy(c.name)).size(), content.size()) << c.name;
    EXPECT_NE(std::find(fetch.Fetcher.FetchedFiles()->begin(), fetch.Fetcher.FetchedFiles()->end(), Copy(c.name)),
              fetch.Fetcher.FetchedFiles()->end());
    // Removed so the next case's wildcard does not meet this file again.
    unlink(path.c_str());
  }
  // Errors is not reset between the cases, so 2 is the sum over both fetches.
  EXPECT_EQ(fetch.Errors, 2);
}

TEST_F(SftpFetchTest, ANameAskedForTwiceIsFetchedOnceAndACopyTakesItsNameOnlyWhenWhole) {
  WriteFile(folder + "/a.bin", RandomBytes(2 * 1048576));
  fetch.Settings.SkipUnchangedRemote = false;
  // a.bin is named directly, again through the mask, and once more; the expected log has one line
  // and Transfers is 1.
  fetch.Remote = {folder + "/a.bin", folder + "/*", folder + "/a.bin"};
  bool partOfCopyShown = false;
  // Checked at every block: the copy must not appear under its final name before it is complete.
  fetch.OnBlock = [&] { partOfCopyShown = partOfCopyShown || Exists(Copy("a.bin")); };

  EXPECT_EQ(fetch.Fetch(), HostLine() + FolderLine(folder) + "a.bin - Ok\r\n");
  EXPECT_EQ(fetch.Transfers, 1);
  EXPECT_FALSE(partOfCopyShown);
  EXPECT_EQ(ReadFile(Copy("a.bin")), ReadFile(folder + "/a.bin"));
  EXPECT_EQ(*fetch.Fetcher.FetchedFiles(), std::vector<std::string>{Copy("a.bin")});
}

TEST_F(SftpFetchTest, ASilentServerIsGivenUpAfterTheTimeout) {
  using namespace std::chrono;
  fetch.Settings.RemoteTimeout = 1000;
  WriteFile(folder + "/big.bin", RandomBytes(8 * 1048576));
  fetch.Remote = {folder + "/big.bin"};
  // The server is frozen mid-transfer: the connection stays open but nothing more arrives.
  fetch.OnBlock = [this] { server.Process().Signal(SIGSTOP); };
  auto start = steady_clock::now();
  const std::string log = fetch.Fetch();
  EXPECT_LT(steady_clock::now() - start, seconds(10));
  EXPECT_TRUE(std::regex_search(log, std::regex("\r\nbig\\.bin - Error download - [0-9]+/8388608\r\n$"))) << log;
  // Resumed so the fixture's server process is not left stopped when it is ended.
  server.Process().Signal(SIGCONT);

  // A listener that never answers: the handshake is bounded as well.
  const int silent = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ASSERT_EQ(bind(silent, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(listen(silent, 4), 0);
  getsockname(silent, reinterpret_cast<sockaddr*>(&address), &length);
  // host:port form, since this port is not the server's.
  fetch.Settings.RemoteHost = "127.0.0.1:" + std::to_string(ntohs(address.sin_port));
  start = steady_clock::now();
  EXPECT_EQ(fetch.Fetch(), "Opening " + fetch.Settings.RemoteHost +
                               " - Error: cannot connect: no answer from the server within 1000 ms\r\n");
  EXPECT_LT(steady_clock::now() - start, seconds(10));
  close(silent);
}

TEST_F(SftpFetchTest, AKeyWithAPassphraseLogsInWithThePassphraseFromItsFile) {
  const std::string key = fetch.Served() + "locked.key";
  testsupport::RunCommand("ssh-keygen -q -t ed25519 -N 'pass phrase' -f " + testsupport::ShellQuote(key));
  server.Authorize(key + ".pub");
  const std::string passphrase = fetch.Served() + "key.pass";
  // The file ends in a newline and the login is still expected to succeed with "pass phrase".
  WriteFile(passphrase, "pass phrase\n");
  chmod(passphrase.c_str(), 0600);
  WriteFile(folder + "/a.txt", "alpha");
  fetch.Remote = {folder + "/a.txt"};
  fetch.Settings.RemotePrivateKey = key;
  fetch.Settings.RemoteKeyPassphraseFile = passphrase;
  EXPECT_EQ(fetch.Fetch(), HostLine() + FolderLine(folder) + "a.txt - Ok\r\n");
}

TEST_F(SftpFetchTest, TheKeysOfTheUsersAgentLogIn) {
  const std::string socket = fetch.Served() + "agent.sock";
  testsupport::TServerProcess agent({"/usr/bin/ssh-agent", "-D", "-a", socket}, fetch.Served() + "agent.log");
  // Waits up to 100 * 50 ms = 5 s for ssh-agent to create its socket.
  for (int wait = 0; wait < 100 && !platform::GetFileFacts(socket); ++wait) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  // Set for both ssh-add and the fetch; the previous value comes back when the variable leaves
  // scope.
  const testsupport::ScopedVariable agentSocket("SSH_AUTH_SOCK", socket);
  ASSERT_EQ(testsupport::RunCommand("ssh-add -q " + testsupport::ShellQuote(TSshServer::ClientKey("ecdsa"))).exitCode, 0);
  WriteFile(folder + "/a.txt", "alpha");
  fetch.Remote = {folder + "/a.txt"};
  // With no key in the settings, only the agent can supply one.
  fetch.Settings.RemotePrivateKey.clear();
  EXPECT_EQ(fetch.Fetch(), HostLine() + FolderLine(folder) + "a.txt - Ok\r\n");
}

TEST_F(SftpFetchTest, TheUsersSshConfigurationAndKeysAreNeverUsed) {
  // A run from cron must connect exactly as the settings say.
  const testsupport::ScopedVariable noAgent("SSH_AUTH_SOCK", std::nullopt);
  const std::string ssh = std::string(std::getenv("HOME")) + "/.ssh/";
  // If this config were read, the 3des-cbc cipher and the user nobody would break the first fetch.
  WriteFile(ssh + "config", "Host *\n  Ciphers 3des-cbc\n  User nobody\n");
  // A valid key under a default name: the fetch without a configured key must still fail, so it is
  // not picked up.
  WriteFile(ssh + "id_ed25519", ReadFile(TSshServer::ClientKey("ed25519")));
  chmod((ssh + "id_ed25519").c_str(), 0600);
  WriteFile(folder + "/a.txt", "alpha");
  fetch.Remote = {folder + "/a.txt"};

  const std::string withKey = fetch.Fetch();
  fetch.Settings.RemotePrivateKey.clear();
  const std::string withoutKey = fetch.Fetch();
  // Removed before the checks, so a failing check does not leave these files in the home folder.
  std::filesystem::remove_all(ssh);
  EXPECT_EQ(withKey, HostLine() + FolderLine(folder) + "a.txt - Ok\r\n");
  EXPECT_EQ(withoutKey.rfind("Opening " + server.Address() + " - Error: ", 0), 0u) << withoutKey;
}

TEST(SftpCiphers, WeakCiphersAreNeverOffered) {
  // A server that offers only 3des-cbc; the fetch must fail at the connect step with one error.
  TSshServer weak("Ciphers 3des-cbc");
  TFetchHarness fetch;
  fetch.Settings.RemoteHost = weak.Address();
  fetch.Settings.RemoteUser = TSshServer::UserName();
  fetch.Settings.RemotePrivateKey = TSshServer::ClientKey("ed25519");
  fetch.Remote = {fetch.Served() + "a.txt"};
  const std::string log = fetch.Fetch();
  EXPECT_EQ(log.rfind("Opening " + weak.Address() + " - Error: cannot connect: ", 0), 0u) << log;
  EXPECT_EQ(fetch.Errors, 1);
}

}  // namespace
