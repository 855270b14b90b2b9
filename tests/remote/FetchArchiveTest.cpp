/*
 * Tests archiver runs that first download files from a local FTP test server through
 * TRemoteFetcher. The fixture points the settings at the server with test credentials and writes a
 * local file into the source folder, so every archive should hold it whatever happens remotely.
 * The tests cover wildcard fetches into a 7z archive, reuse of the last copies when login fails,
 * Stop during a download, and a server that sends bytes too slowly to ever finish.
 */
#include <gtest/gtest.h>

#include "remote/FetchHarness.h"
#include "remote/RemoteFetcher.h"
#include "support/RemoteServers.h"
#include "runs/ArchiverFixture.h"
#include "support/RandomBytes.h"

using testsupport::ReadFile;
using testsupport::RunCommand;
using testsupport::ShellQuote;
using testsupport::WriteFile;

namespace {

// A run of the archiver that fetches from an FTP server first.
class FetchArchiveTest : public ArchiverFixture {
 protected:
  FetchArchiveTest() {
    // The fetcher is given through options before Archiver() is first used. The drip test swaps in
    // another fetcher and then calls Remake.
    options.RemoteFetch = &fetcher;
    TArchiver& archiver = Archiver();
    archiver.Settings.RemoteProtocol = kProtocolFtp;
    archiver.Settings.RemoteHost = server.Address();
    archiver.Settings.RemoteUser = kTestUser;
    archiver.Settings.RemotePassword = kTestPassword;
    archiver.Settings.RemoteTimeout = 10000;
    WriteFile(source + "local.txt", "local");
  }

  TFtpServer server{kTestUser, kTestPassword};
  TRemoteFetcher fetcher{dir / "known_hosts"};
};

TEST_F(FetchArchiveTest, TheFilesAWildcardFetchesAreAllIn7zArchives) {
  WriteFile(server.Root() + "srv/notes.txt", "notes");
  WriteFile(server.Root() + "srv/README", "readme");
  TArchiver& archiver = Archiver();
  archiver.Settings.ArchiverType = kArchiverSevenZip;
  archiver.Remote = {"/srv/*"};
  archiver.Start();
  archiver.RunArchive("with remote files");

  // Fetched files sit under tmp/ with the server's path below it, and local files under src/, as
  // the names checked show.
  const std::string listing = RunCommand("7z l -slt " + ShellQuote(archive + "Data01.7z")).output;
  for (const char* name : {"tmp/srv/notes.txt", "tmp/srv/README", "src/local.txt"}) {
    EXPECT_NE(listing.find(name), std::string::npos) << name << listing;
  }
  EXPECT_EQ(archiver.LastRun().ErrorCount(), 0) << ReadLog("Data01.log");
}

TEST_F(FetchArchiveTest, ARunThatCannotConnectArchivesTheLastCopies) {
  WriteFile(server.Root() + "a.txt", "first run");
  TArchiver& archiver = Archiver();
  archiver.Remote = {"/a.txt"};
  archiver.Start();
  archiver.RunArchive("first");
  WriteFile(server.Root() + "a.txt", "changed on the server");
  // A wrong password makes the second login fail. The archive still holds the first run's a.txt,
  // and archive.substr(1) drops the leading slash that zip does not store.
  archiver.Settings.RemotePassword = "Wrong!pw";
  archiver.RunArchive("second");

  EXPECT_EQ(archiver.LastRun().ErrorCount(), 1);
  const std::string log = ReadLog("Data02.log");
  EXPECT_NE(log.find("Opening " + server.Address() + " - Error: "), std::string::npos) << log;
  const std::string zip = ShellQuote(archive + "Data02.zip");
  EXPECT_EQ(RunCommand("unzip -p " + zip + " " + ShellQuote(archive.substr(1) + "tmp/a.txt")).output, "first run");
}

TEST_F(FetchArchiveTest, StopDuringTheDownloadArchivesWhatThereIs) {
  // 16 MiB, large enough that the stop can land while the download is under way.
  WriteFile(server.Root() + "big.bin", testsupport::RandomBytes(16 * 1048576));
  WriteFile(server.Root() + "later.txt", "not reached");
  TArchiver& archiver = Archiver();
  archiver.Remote = {"/big.bin", "/later.txt"};
  bool stopWasOffered = false;
  // On each message pump after a block has arrived, this records whether Stop was offered and
  // calls Stop. It repeats every pump until a pump sees Stop offered.
  view.onProcessMessages = [&] {
    if (!view.progressShown || view.progressPosition == 0 || stopWasOffered) return;
    stopWasOffered = view.commands[ArchiverCommand::Stop];
    archiver.Stop();
  };
  archiver.Start();
  archiver.RunArchive("stopped while downloading");

  EXPECT_TRUE(stopWasOffered);
  const std::string log = ReadLog("Data01.log");
  // The file the Stop left out is named and counted.
  EXPECT_NE(log.find("big.bin - Error download\r\n/later.txt - Error: not fetched: the download was stopped\r\n\r\n"
                     "Ziping files...\r\n"),
            std::string::npos)
      << log;
  // The partly downloaded big.bin is not left in tmp.
  EXPECT_FALSE(platform::GetFileFacts(archive + "tmp/big.bin").has_value());
  const std::string zip = ShellQuote(archive + "Data01.zip");
  EXPECT_EQ(RunCommand("unzip -p " + zip + " " + ShellQuote(source.substr(1) + "local.txt")).output, "local");
  // Once the run is over, the Stop command is no longer offered.
  EXPECT_FALSE(view.commands[ArchiverCommand::Stop]);
}

TEST_F(FetchArchiveTest, AServerThatNeverFinishesCostsTheLocalFilesNothing) {
  // One byte now and then: never silent for a time-out, never done either.
  TFtpServer dripping(kTestUser, kTestPassword, {"drip"});
  // TimeoutsPerFetch 3 with the RemoteTimeout of 1000 set below bounds the whole fetch at about
  // three time-outs, and ShortestFetch 0 sets no floor.
  TRemoteFetcher limited{dir / "known_hosts", FetchOfTimeouts(3)};
  options.RemoteFetch = &limited;
  WriteFile(dripping.Root() + "big.bin", testsupport::RandomBytes(100000));
  const ArchiverSettings settings = Archiver().Settings;
  Remake();
  TArchiver& archiver = Archiver();
  // The settings are saved before Remake and put back after it, so the new archiver keeps the FTP
  // login and only the host and time-out change.
  archiver.Settings = settings;
  archiver.Settings.RemoteHost = dripping.Address();
  archiver.Settings.RemoteTimeout = 1000;
  archiver.Remote = {"/big.bin"};
  archiver.Start();
  archiver.RunArchive("with a server that drips");

  const std::string log = ReadLog("Data01.log");
  EXPECT_NE(log.find("big.bin - Error download\r\nDownload files - Error: the fetch took longer than its limit"),
            std::string::npos)
      << log;
  // The download, the fetch, and the copy the engine finds missing.
  EXPECT_EQ(archiver.LastRun().ErrorCount(), 3) << log;
  const std::string zip = ShellQuote(archive + "Data01.zip");
  EXPECT_EQ(RunCommand("unzip -p " + zip + " " + ShellQuote(source.substr(1) + "local.txt")).output, "local");
}

}  // namespace
