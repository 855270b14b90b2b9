// Fetches from vsftpd as Debian ships it.
#include <gtest/gtest.h>

#include <unistd.h>

#include "remote/FetchHarness.h"
#include "support/RemoteServers.h"

using testsupport::ReadFile;
using testsupport::WriteFile;

namespace {

TEST(VsftpdFetchTest, ALinkIsFetchedAsWhatTheServerServesUnderItsName) {
  TVsftpdServer server;
  const std::string folder = server.Root() + "srv";
  WriteFile(folder + "/a.txt", "alpha");
  WriteFile(folder + "/sub/c.txt", "not entered");
  ASSERT_EQ(symlink("a.txt", (folder + "/link_to_a.txt").c_str()), 0);
  ASSERT_EQ(symlink("sub", (folder + "/link_to_sub").c_str()), 0);
  ASSERT_EQ(symlink("nothing", (folder + "/dangling").c_str()), 0);
  TFetchHarness fetch;
  fetch.Settings.RemoteProtocol = kProtocolFtp;
  fetch.Settings.RemoteHost = server.Address();
  fetch.Settings.SkipUnchangedRemote = true;
  fetch.Remote = {folder + "/*"};

  const std::string head = "Opening " + server.Address() + " - Ok\r\nOpening " + folder + " - Ok\r\n";
  // A folder a link stands for is not entered, as a folder is not; a link to
  // nothing is named.
  EXPECT_EQ(fetch.Fetch(), head + "a.txt - Ok\r\ndangling - Error download\r\nlink_to_a.txt - Ok\r\n");
  EXPECT_EQ(fetch.Errors, 1);
  EXPECT_EQ(ReadFile(fetch.CopyOf(folder) + "link_to_a.txt"), "alpha");
  // The server tells the size and time of the file behind the link.
  EXPECT_EQ(fetch.Fetch(), head + "a.txt - Not modified\r\ndangling - Error download\r\n"
                                  "link_to_a.txt - Not modified\r\n");
}

}  // namespace
