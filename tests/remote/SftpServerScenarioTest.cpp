// Fetches from SFTP servers that behave as servers met in the wild do: each
// must end in bounded time and memory, and every file asked for must arrive
// or be named in the log as an error.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <regex>

#include "platform/FileFacts.h"
#include "remote/FetchHarness.h"
#include "support/RandomBytes.h"
#include "support/RemoteServers.h"

using namespace std::chrono_literals;
using testsupport::ReadFile;
using testsupport::WriteFile;

namespace {

bool Exists(const std::string& path) { return platform::GetFileFacts(path).has_value(); }

class SftpServerScenarioTest : public ::testing::Test {
 protected:
  // A server of the scenario and a fetch from it under the limits.
  void Serve(const std::string& scenario, const TFetchLimits& limits = {}) {
    TPasswordSftpServer::TOptions options;
    options.Scenarios = {scenario};
    fetch = std::make_unique<TFetchHarness>(limits);
    server = std::make_unique<TPasswordSftpServer>(kTestUser, kTestPassword, options);
    fetch->Settings.RemoteHost = server->Address();
    fetch->Settings.RemoteUser = kTestUser;
    fetch->Settings.RemotePassword = kTestPassword;
    fetch->Settings.RemoteTimeout = 1000;
    folder = fetch->Served() + "srv";
  }
  std::string Head() const {
    return "Opening " + server->Address() + " - Ok\r\nOpening " + folder + " - Ok\r\n";
  }
  std::string Copy(const std::string& name) const { return fetch->CopyOf(folder) + name; }

  std::unique_ptr<TFetchHarness> fetch;
  std::unique_ptr<TPasswordSftpServer> server;
  std::string folder;
};

TEST_F(SftpServerScenarioTest, AnEndlessFolderIsCutAndSaidSo) {
  TFetchLimits limits;
  limits.Listing.Entries = 2000;
  Serve("endless-folder", limits);
  fetch->Remote = {folder + "/wanted.txt"};
  EXPECT_EQ(fetch->Fetch(), Head() + folder + " - Error: the listing was cut off after 2000 entries; "
                                              "the rest of the folder is not fetched\r\n");
  EXPECT_EQ(fetch->Errors, 1);
  EXPECT_LT(fetch->Took, 20s);
}

TEST_F(SftpServerScenarioTest, ADrippingServerIsEndedAtTheTimeLimitOfTheFetch) {
  Serve("drip", FetchOfTimeouts(3));
  WriteFile(folder + "/a.bin", testsupport::RandomBytes(100000));
  WriteFile(folder + "/b.bin", "b");
  fetch->Remote = {folder + "/a.bin", folder + "/b.bin"};

  const std::string log = fetch->Fetch();
  EXPECT_EQ(log.rfind(Head(), 0), 0u) << log;
  EXPECT_TRUE(std::regex_search(log, std::regex("\r\na\\.bin - Error download - [0-9]+/100000\r\nDownload")))
      << log;
  EXPECT_TRUE(log.ends_with("Download files - Error: the fetch took longer than its limit (3 s) and was ended; "
                            "what arrived until then is archived\r\n" +
                            folder + "/b.bin - Error: not fetched: the fetch took longer than its limit\r\n"))
      << log;
  EXPECT_EQ(fetch->Errors, 3);
  EXPECT_GE(fetch->Took, 3s);
  EXPECT_LT(fetch->Took, 8s);
  EXPECT_FALSE(Exists(Copy("a.bin")));
}

TEST_F(SftpServerScenarioTest, AServerThatGivesNoRoomForRequestsIsGivenUpWithinTheTimeout) {
  Serve("freeze-window");
  WriteFile(folder + "/big.bin", testsupport::RandomBytes(16 * 1048576));
  WriteFile(folder + "/next.txt", "next");
  fetch->Remote = {folder + "/big.bin", folder + "/next.txt"};

  const std::string log = fetch->Fetch();
  EXPECT_TRUE(std::regex_search(log, std::regex("\r\nbig\\.bin - Error download - [0-9]+/16777216\r\n"))) << log;
  // The connection was cut: it is made again for the next file.
  EXPECT_NE(log.find("\r\nOpening " + server->Address() + " - Ok\r\nnext.txt - Ok\r\n"), std::string::npos) << log;
  EXPECT_LT(fetch->Took, 8s);
  EXPECT_FALSE(Exists(Copy("big.bin")));
}

TEST_F(SftpServerScenarioTest, ShortAnswersThatComeSteadilyAreNoSilence) {
  // Every answer is half of what was asked and comes a tenth of the time-out
  // after the one before: waiting for one answer behind all the others in
  // flight takes longer than the time-out, though the server is never silent.
  Serve("short-reads");
  const std::string content = testsupport::RandomBytes(512 * 1024);
  WriteFile(folder + "/a.bin", content);
  fetch->Remote = {folder + "/a.bin"};
  EXPECT_EQ(fetch->Fetch(), Head() + "a.bin - Ok\r\n");
  EXPECT_EQ(ReadFile(Copy("a.bin")), content);
}

TEST_F(SftpServerScenarioTest, EntriesWithoutAFileTypeAreFetchedAsFiles) {
  Serve("untyped");
  WriteFile(folder + "/a.txt", "no type bits");
  WriteFile(folder + "/b.nomode", "no mode at all");
  WriteFile(folder + "/sub/c.txt", "not entered");
  fetch->Remote = {folder + "/*"};

  const std::string log = fetch->Fetch();
  EXPECT_EQ(CountOf(log, "a.txt - Ok\r\n"), 1) << log;
  EXPECT_EQ(CountOf(log, "b.nomode - Ok\r\n"), 1) << log;
  EXPECT_EQ(CountOf(log, "\r\n"), 4) << log;
  EXPECT_EQ(fetch->Errors, 0);
  EXPECT_EQ(ReadFile(Copy("b.nomode")), "no mode at all");
  EXPECT_FALSE(Exists(Copy("sub")));
}

TEST_F(SftpServerScenarioTest, AFileThatStallsCostsThatFileAloneAndTheConnectionIsMadeAgain) {
  Serve("stall-named");
  WriteFile(folder + "/a.txt", "alpha");
  WriteFile(folder + "/stalled.txt", "never sent");
  WriteFile(folder + "/z.txt", "zeta");
  fetch->Remote = {folder + "/*", folder + "/a.txt"};
  const std::string log = fetch->Fetch();
  const std::string host = "Opening " + server->Address() + " - Ok\r\n";
  EXPECT_EQ(CountOf(log, host), 2) << log;
  EXPECT_EQ(CountOf(log, "stalled.txt - Error download - 0/10\r\n"), 1) << log;
  EXPECT_EQ(CountOf(log, "z.txt - Ok\r\n"), 1) << log;
  EXPECT_EQ(fetch->Errors, 1);
  EXPECT_EQ(ReadFile(Copy("z.txt")), "zeta");
  EXPECT_LT(fetch->Took, 20s);
}

}  // namespace
