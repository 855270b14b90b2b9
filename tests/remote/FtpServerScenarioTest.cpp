// Fetches from FTP servers that behave as servers met in the wild do: each
// must end in bounded time and memory, and every file asked for must arrive
// or be named in the log as an error.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

#include "platform/FileFacts.h"
#include "platform/TerminationSignal.h"
#include "remote/FtpClient.h"
#include "remote/FetchHarness.h"
#include "support/RandomBytes.h"
#include "support/RemoteServers.h"

using namespace std::chrono_literals;
using testsupport::ReadFile;
using testsupport::WriteFile;

namespace {

bool Exists(const std::string& path) { return platform::GetFileFacts(path).has_value(); }

class FtpServerScenarioTest : public ::testing::Test {
 protected:
  // A server of the scenarios and a fetch from it under the limits.
  void Serve(const std::vector<std::string>& scenarios, const TFetchLimits& limits = {}) {
    server = std::make_unique<TFtpServer>(kTestUser, kTestPassword, scenarios);
    fetch = std::make_unique<TFetchHarness>(limits);
    fetch->Settings.RemoteProtocol = kProtocolFtp;
    fetch->Settings.RemoteHost = server->Address();
    fetch->Settings.RemoteUser = kTestUser;
    fetch->Settings.RemotePassword = kTestPassword;
    fetch->Settings.RemoteTimeout = 1000;
  }
  std::string HostLine() const { return "Opening " + server->Address() + " - Ok\r\n"; }
  std::string Copy(const std::string& name) const { return fetch->Tmp() + "srv/" + name; }

  std::unique_ptr<TFtpServer> server;
  std::unique_ptr<TFetchHarness> fetch;
};

TEST_F(FtpServerScenarioTest, AnEndlessListingIsCutAndSaidSo) {
  TFetchLimits limits;
  limits.Listing.Entries = 5000;
  for (const auto& scenarios : {std::vector<std::string>{"endless-list"}, {"endless-list", "no-mlst"}}) {
    Serve(scenarios, limits);
    WriteFile(server->Root() + "srv/wanted.txt", "never listed");
    fetch->Remote = {"/srv/wanted.txt"};
    const std::string log = fetch->Fetch();
    EXPECT_EQ(log, HostLine() + "Opening /srv - Ok\r\n/srv - Error: the listing was cut off after 5000 entries; "
                                "the rest of the folder is not fetched\r\n")
        << scenarios.size();
    EXPECT_EQ(fetch->Errors, 1);
    EXPECT_LT(fetch->Took, 20s);
  }
  // Bytes bound a listing whose lines name nothing.
  limits.Listing.Bytes = 100000;
  limits.Listing.Entries = 1000000;
  Serve({"endless-list"}, limits);
  WriteFile(server->Root() + "srv/wanted.txt", "never listed");
  fetch->Remote = {"/srv/wanted.txt"};
  EXPECT_NE(fetch->Fetch().find("/srv - Error: the listing was cut off after 100000 bytes;"), std::string::npos);
}

TEST_F(FtpServerScenarioTest, AServerThatSendsPastTheListedSizeIsCutOffThere) {
  Serve({"endless-retr"});
  const std::string first = testsupport::RandomBytes(100000);
  WriteFile(server->Root() + "srv/a.bin", first);
  WriteFile(server->Root() + "srv/b.bin", "second");
  fetch->Remote = {"/srv/*"};

  const std::string log = fetch->Fetch();
  EXPECT_EQ(log, HostLine() + "Opening /srv - Ok\r\na.bin - File size mishmash\r\nb.bin - File size mishmash\r\n");
  EXPECT_EQ(fetch->Errors, 2);
  // Kept as listed, and archived.
  EXPECT_EQ(ReadFile(Copy("a.bin")), first);
  EXPECT_EQ(ReadFile(Copy("b.bin")), "second");
  EXPECT_EQ(*fetch->Fetcher.FetchedFiles(), (std::vector<std::string>{Copy("a.bin"), Copy("b.bin")}));
}

TEST_F(FtpServerScenarioTest, ADrippingServerIsEndedAtTheTimeLimitOfTheFetch) {
  Serve({"drip"}, FetchOfTimeouts(3));
  WriteFile(server->Root() + "srv/a.bin", testsupport::RandomBytes(100000));
  WriteFile(server->Root() + "srv/b.bin", "b");
  fetch->Remote = {"/srv/a.bin", "/srv/b.bin", "", "/other/*"};

  const std::string log = fetch->Fetch();
  EXPECT_EQ(log, HostLine() + "Opening /srv - Ok\r\na.bin - Error download\r\n"
                              "Download files - Error: the fetch took longer than its limit (3 s) and was ended; "
                              "what arrived until then is archived\r\n"
                              "/srv/b.bin - Error: not fetched: the fetch took longer than its limit\r\n"
                              "/other/* - Error: not fetched: the fetch took longer than its limit\r\n");
  EXPECT_EQ(fetch->Errors, 4);
  EXPECT_GE(fetch->Took, 3s);
  EXPECT_LT(fetch->Took, 8s);
  EXPECT_FALSE(Exists(Copy("a.bin")));
  EXPECT_EQ(*fetch->Fetcher.FetchedFiles(), std::vector<std::string>{Copy("a.bin")});
}

TEST_F(FtpServerScenarioTest, RepliesThatTakeTheirTimeAreNoSilence) {
  // Each reply comes well within the time-out; the log-in and the commands
  // of a transfer together take longer.
  Serve({"slow-replies"});
  fetch->Settings.RemoteTimeout = 500;
  WriteFile(server->Root() + "srv/a.txt", "alpha");
  fetch->Remote = {"/srv/a.txt"};
  EXPECT_EQ(fetch->Fetch(), HostLine() + "Opening /srv - Ok\r\na.txt - Ok\r\n");
  EXPECT_EQ(fetch->Errors, 0);
  EXPECT_EQ(ReadFile(Copy("a.txt")), "alpha");
}

TEST_F(FtpServerScenarioTest, TheMachineListingIsUsedAndLinesNotUnderstoodAreCounted) {
  const auto serveOddLines = [this](std::vector<std::string> scenarios) {
    Serve(scenarios);
    for (const char* name : {"plain.txt", "iso.txt", "dayfirst.txt", "localized.txt"}) {
      WriteFile(server->Root() + "srv/" + name, name);
    }
    fetch->Remote = {"/srv/*"};
    return fetch->Fetch();
  };
  const std::string machine = serveOddLines({"odd-list-lines"});
  EXPECT_EQ(CountOf(machine, " - Ok\r\n"), 6) << machine;
  EXPECT_EQ(fetch->Errors, 0);
  EXPECT_EQ(fetch->Fetcher.FetchedFiles()->size(), 4u);

  const std::string detailed = serveOddLines({"odd-list-lines", "no-mlst"});
  EXPECT_EQ(CountOf(detailed, "plain.txt - Ok\r\n") + CountOf(detailed, "iso.txt - Ok\r\n"), 2) << detailed;
  for (const char* name : {"dayfirst.txt", "localized.txt"}) {
    EXPECT_NE(detailed.find(std::string(name) + " - Error: a line of the listing that is not understood\r\n"),
              std::string::npos)
        << detailed;
  }
  EXPECT_EQ(fetch->Errors, 2);
}

TEST_F(FtpServerScenarioTest, DotFilesComeAlsoFromAServerThatHidesThem) {
  const struct {
    std::vector<std::string> scenarios;
    bool dotFileShown;
  } cases[] = {
      {{"hide-dot-files"}, true},             // by the machine listing
      {{"hide-dot-files", "no-mlst"}, true},  // by "LIST -a"
      // A server that refuses "LIST -a" gives what plain LIST gives.
      {{"hide-dot-files", "no-mlst", "refuse-list-options"}, false},
  };
  for (const auto& c : cases) {
    Serve(c.scenarios);
    WriteFile(server->Root() + "srv/.profile", "hidden");
    WriteFile(server->Root() + "srv/shown.txt", "shown");
    fetch->Remote = {"/srv/*"};
    const std::string log = fetch->Fetch();
    EXPECT_EQ(CountOf(log, ".profile - Ok\r\n"), c.dotFileShown ? 1 : 0) << c.scenarios.size() << log;
    EXPECT_EQ(CountOf(log, "shown.txt - Ok\r\n"), 1) << c.scenarios.size() << log;
    EXPECT_EQ(fetch->Errors, 0);
  }
}

TEST_F(FtpServerScenarioTest, AFileThatGrowsAfterTheListingIsKeptAsListedAndTheFolderGoesOn) {
  Serve({"grow-on-retr"});
  WriteFile(server->Root() + "srv/app.log", "first line\n");
  WriteFile(server->Root() + "srv/zebra.txt", "after the log");
  fetch->Remote = {"/srv/*"};

  EXPECT_EQ(fetch->Fetch(), HostLine() + "Opening /srv - Ok\r\napp.log - File size mishmash\r\nzebra.txt - Ok\r\n");
  EXPECT_EQ(fetch->Errors, 1);
  EXPECT_EQ(ReadFile(Copy("app.log")), "first line\n");
  EXPECT_EQ(*fetch->Fetcher.FetchedFiles(), (std::vector<std::string>{Copy("app.log"), Copy("zebra.txt")}));
}

TEST_F(FtpServerScenarioTest, AFileListedWithoutSizeIsFetchedWholeAndNeverTakenForUnchanged) {
  Serve({"mlsd-without-size"});
  const std::string large = testsupport::RandomBytes(300000);
  WriteFile(server->Root() + "srv/a.bin", large);
  WriteFile(server->Root() + "srv/b.txt", "beta");
  fetch->Settings.SkipUnchangedRemote = true;
  fetch->Remote = {"/srv/*"};
  for (int run = 1; run <= 2; ++run) {
    SCOPED_TRACE(run);
    const std::string log = fetch->Fetch();
    EXPECT_EQ(CountOf(log, " - Ok\r\n"), 4) << log;
    EXPECT_EQ(fetch->Errors, 0);
    EXPECT_EQ(fetch->Transfers, 2 * run);
    EXPECT_EQ(ReadFile(Copy("a.bin")), large);
    EXPECT_EQ(ReadFile(Copy("b.txt")), "beta");
  }
}

TEST_F(FtpServerScenarioTest, OneFileTheServerRefusesCostsThatFileAlone) {
  Serve({"refuse-locked"});
  WriteFile(server->Root() + "srv/a.txt", "alpha");
  WriteFile(server->Root() + "srv/locked.txt", "refused");
  WriteFile(server->Root() + "srv/z.txt", "zeta");
  fetch->Remote = {"/srv/*"};
  // In every backup alike.
  fetch->Settings.SkipUnchangedRemote = false;
  for (int run = 1; run <= 2; ++run) {
    SCOPED_TRACE(run);
    const std::string log = fetch->Fetch();
    EXPECT_EQ(CountOf(log, "\r\n"), 5) << log;
    for (const char* line : {"a.txt - Ok\r\n", "locked.txt - Error download\r\n", "z.txt - Ok\r\n"}) {
      EXPECT_EQ(CountOf(log, line), 1) << log;
    }
    EXPECT_EQ(fetch->Errors, run);
    EXPECT_EQ(fetch->Fetcher.FetchedFiles()->size(), 2u);
    EXPECT_EQ(ReadFile(Copy("a.txt")), "alpha");
    EXPECT_EQ(ReadFile(Copy("z.txt")), "zeta");
  }
}

TEST_F(FtpServerScenarioTest, AListingThatFailsSaysWhy) {
  Serve({"refuse-data"});
  WriteFile(server->Root() + "srv/a.txt", "alpha");
  fetch->Remote = {"/srv/a.txt", "/nowhere/b.txt"};
  const std::string log = fetch->Fetch();
  EXPECT_NE(log.find("Opening /srv - Error: cannot list /srv: "), std::string::npos) << log;
  EXPECT_NE(log.find("(the server said \"500 Passive mode is not allowed.\")\r\n"), std::string::npos) << log;
  EXPECT_NE(log.find("Opening /nowhere - Not found: cannot list /nowhere: "), std::string::npos) << log;
  EXPECT_EQ(fetch->Errors, 2);
}

TEST_F(FtpServerScenarioTest, ANameHoldingACarriageReturnIsRefusedAndNoOtherFileIsAskedFor) {
  for (const auto& scenarios : {std::vector<std::string>{}, {"no-mlst"}}) {
    SCOPED_TRACE(scenarios.size());
    Serve(scenarios);
    WriteFile(server->Root() + "srv/cr", "another file");
    WriteFile(server->Root() + "srv/cr\rname.txt", "a name with a carriage return");
    fetch->Remote = {"/srv/*"};
    const std::string log = fetch->Fetch();
    EXPECT_EQ(CountOf(log, "\r\n"), 4) << log;
    EXPECT_EQ(CountOf(log, "\r\ncr - Ok\r\n"), 1) << log;
    EXPECT_EQ(CountOf(log, "\r\ncr?name.txt - Error: not a safe file name\r\n"), 1) << log;
    EXPECT_EQ(fetch->Errors, 1);
  }
}

TEST_F(FtpServerScenarioTest, AGoodbyeNeverAnsweredIsWaitedForWithinTheTimeoutAndNotPastASignal) {
  Serve({"silent-quit"});
  WriteFile(server->Root() + "srv/a.txt", "alpha");
  fetch->Remote = {"/srv/a.txt"};
  EXPECT_EQ(fetch->Fetch(), HostLine() + "Opening /srv - Ok\r\na.txt - Ok\r\n");
  EXPECT_LT(fetch->Took, 5s);

  // However long the time-out, a termination signal ends the wait.
  TFtpClient client;
  client.Connect({"127.0.0.1", server->Port(), kTestUser, kTestPassword, 60s});
  const auto start = std::chrono::steady_clock::now();
  std::thread signal([] {
    std::this_thread::sleep_for(300ms);
    platform::NoteTerminationSignal();
  });
  client.Disconnect();
  signal.join();
  EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);
}

TEST_F(FtpServerScenarioTest, DataConnectionsArePassiveUnlessSetActiveAndThenComeOnlyFromTheServer) {
  const struct {
    std::vector<std::string> scenarios;
    bool activeMode;
    bool fetched;
  } cases[] = {
      {{"passive-only"}, false, true},
      {{"pasv-elsewhere"}, false, true},  // the address of the answer is not what is connected to
      {{"active-only"}, true, true},
      {{"data-from-elsewhere"}, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.scenarios.front());
    Serve(c.scenarios);
    WriteFile(server->Root() + "srv/a.txt", "alpha");
    fetch->Settings.RemoteTimeout = 10000;
    fetch->Settings.RemoteFtpActiveMode = c.activeMode;
    fetch->Remote = {"/srv/a.txt"};
    const std::string log = fetch->Fetch();
    if (c.fetched) {
      EXPECT_EQ(log, HostLine() + "Opening /srv - Ok\r\na.txt - Ok\r\n");
      EXPECT_EQ(ReadFile(Copy("a.txt")), "alpha");
    } else {
      EXPECT_EQ(log.find(HostLine() + "Opening /srv - Error: cannot list /srv: "), 0u) << log;
      EXPECT_FALSE(Exists(Copy("a.txt")));
    }
  }
}

}  // namespace
