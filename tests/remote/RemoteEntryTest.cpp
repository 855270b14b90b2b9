#include <gtest/gtest.h>

#include "remote/RemoteEntry.h"
#include "remote/RemoteHost.h"
#include "remote/RemoteItem.h"

TEST(RemoteEntry, SplitsAtTheLastSlashAndMapsIntoTmp) {
  const struct {
    const char* entry;
    const char* folder;
    const char* name;
    const char* folderPath;
    const char* localFolder;
  } cases[] = {
      {"/srv/data/a.txt", "/srv/data", "a.txt", "/srv/data", "srv/data/"},
      {"srv/data/*", "srv/data", "*", "/srv/data", "srv/data/"},
      {"//srv//data/*.log", "//srv//data", "*.log", "/srv//data", "srv/data/"},
      {"/a.txt", "", "a.txt", "/", ""},
      {"//a.txt", "/", "a.txt", "/", ""},
      {"a.txt", "", "a.txt", "/", ""},
      // Levels that would climb out of "tmp" are resolved inside it.
      {"/srv/../../etc/passwd", "/srv/../../etc", "passwd", "/srv/../../etc", "etc/"},
      {"/./x/./y", "/./x/.", "y", "/./x/.", "x/"},
  };
  for (const auto& c : cases) {
    const TRemoteEntry entry = SplitRemoteEntry(c.entry);
    EXPECT_EQ(entry.Folder, c.folder) << c.entry;
    EXPECT_EQ(entry.Name, c.name) << c.entry;
    EXPECT_EQ(RemoteFolderPath(entry.Folder), c.folderPath) << c.entry;
    EXPECT_EQ(LocalFolderOf(RemoteFolderPath(entry.Folder)), c.localFolder) << c.entry;
  }
  EXPECT_EQ(RemoteFilePath("/", "a"), "/a");
  EXPECT_EQ(RemoteFilePath("/srv", "a"), "/srv/a");
}

TEST(RemoteEntry, OnlyPlainNamesFromAServerBecomeFiles) {
  for (const char* safe : {"a.txt", ".profile", "...", "name with spaces", "имена.txt", "a\\b"}) {
    EXPECT_TRUE(IsSafeRemoteName(safe)) << safe;
  }
  for (const char* unsafe : {"", ".", "..", "../x", "a/b", "/", "line\r\nforged", "tab\there", "del\x7f"}) {
    EXPECT_FALSE(IsSafeRemoteName(unsafe)) << unsafe;
  }
}

TEST(RemoteHost, PortAfterTheFirstColonWhenItIsAPortNumber) {
  const struct {
    const char* text;
    const char* host;
    int port;
  } cases[] = {
      {"example.org", "example.org", 22},   {"example.org:2222", "example.org", 2222},
      {"example.org:ssh", "example.org", 22}, {"example.org:", "example.org", 22},
      {"example.org:0", "example.org", 22}, {"example.org:65536", "example.org", 22},
      {"example.org:22x", "example.org", 22}, {"a:1:2", "a", 22},
      {"10.0.0.1:65535", "10.0.0.1", 65535},
  };
  for (const auto& c : cases) {
    const TRemoteAddress address = ParseRemoteHost(c.text, 22);
    EXPECT_EQ(address.Host, c.host) << c.text;
    EXPECT_EQ(address.Port, c.port) << c.text;
  }
  EXPECT_EQ(ParseRemoteHost("ftp.example.org", 21).Port, 21);
}

TEST(RemoteItem, RightsFromTheModeBits) {
  EXPECT_EQ(RightsFromMode(040755, true), "drwxr-xr-x");
  EXPECT_EQ(RightsFromMode(0100640, false), "rw-r-----");
  EXPECT_EQ(RightsFromMode(0100007, false), "------rwx");
}
