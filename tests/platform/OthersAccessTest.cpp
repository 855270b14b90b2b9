/*
 * Tests platform::FindOpenToOthers and platform::KeepFromOthers against real folders built in a
 * temporary directory. The first test makes folders with fixed modes and asks, for each path,
 * where it is open to writing by other users: the file itself, a folder above it, or, for a
 * symbolic link, both what it leads to and the folder holding the link. The second test checks
 * that KeepFromOthers clears group and other bits on a plain file, and returns false for a link
 * and for a missing path.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "platform/OthersAccess.h"
#include "support/ScopedUmask.h"
#include "support/TempDir.h"

namespace {

std::string OpenPlace(const std::string& path) {
  const auto open = platform::FindOpenToOthers(path);
  // An empty string means nothing was found. Otherwise the reported path and its problem are
  // joined by one space, as in "<open>/settings can be written by every user".
  return open ? open->Path + " " + open->Problem : "";
}

TEST(OthersAccess, TheFileTheFoldersAboveItAndThoseHoldingItsLinksCount) {
  // The umask is cleared for the whole test, so the file written into open without a chmod can
  // come out writable by every user, as the later expectation needs.
  const testsupport::ScopedUmask none(0);
  const testsupport::TempDir root;
  const auto folder = [&root](const char* name, mode_t mode) {
    const std::string path = root / name;
    EXPECT_EQ(mkdir(path.c_str(), mode), 0);
    // chmod after mkdir sets the exact mode, sticky bit included, whatever mkdir applied.
    EXPECT_EQ(chmod(path.c_str(), mode), 0);
    return path;
  };
  const std::string mine = folder("mine", 0700);
  const std::string open = folder("open", 0777);
  const std::string shared = folder("shared", 0775);
  // Writable by all but sticky: the empty result for sticky/mine/settings shows such a folder
  // above a private one is not reported.
  const std::string sticky = folder("sticky", 01777);
  testsupport::WriteFile(mine + "/settings", "x");
  ASSERT_EQ(chmod((mine + "/settings").c_str(), 0600), 0);
  testsupport::WriteFile(open + "/settings", "x");
  ASSERT_EQ(mkdir((sticky + "/mine").c_str(), 0700), 0);
  // The two links cross: mine/to-open leads into the open folder, and open/to-mine lies in the
  // open folder but leads to a private file.
  ASSERT_EQ(symlink((open + "/settings").c_str(), (mine + "/to-open").c_str()), 0);
  ASSERT_EQ(symlink((mine + "/settings").c_str(), (open + "/to-mine").c_str()), 0);

  EXPECT_EQ(OpenPlace(mine + "/settings"), "");
  EXPECT_EQ(OpenPlace(mine + "/not yet made"), "");
  EXPECT_EQ(OpenPlace(sticky + "/mine/settings"), "");
  EXPECT_EQ(OpenPlace(open + "/settings"), open + "/settings can be written by every user");
  // shared is 0775, so for a file not yet made the folder above it is reported for its group write
  // bit.
  EXPECT_EQ(OpenPlace(shared + "/not yet made"), shared + " can be written by its group");
  ASSERT_EQ(chmod((mine + "/settings").c_str(), 0620), 0);
  EXPECT_EQ(OpenPlace(mine + "/settings"), mine + "/settings can be written by its group");
  // The mode goes back to 0600 so that only the links decide the checks below.
  ASSERT_EQ(chmod((mine + "/settings").c_str(), 0600), 0);
  // Where a link leads, and where the link itself lies.
  EXPECT_EQ(OpenPlace(mine + "/to-open"), open + "/settings can be written by every user");
  EXPECT_EQ(OpenPlace(open + "/to-mine"), open + " can be written by every user");
}

TEST(OthersAccess, AFileKeptFromOthersLosesTheirRightsAndNoLinkIsFollowed) {
  const testsupport::TempDir root;
  const std::string file = root / "Nolt2.ini";
  testsupport::WriteFile(file, "x");
  ASSERT_EQ(chmod(file.c_str(), 0664), 0);
  ASSERT_EQ(symlink(file.c_str(), (root / "link").c_str()), 0);
  // On a link it returns false, and the target keeps 0664, so the link was not followed.
  EXPECT_FALSE(platform::KeepFromOthers(root / "link"));
  EXPECT_EQ(testsupport::PermissionsOf(file.c_str()), 0664u);
  // 0664 becomes 0600: group and other bits are cleared, and the owner's read and write stay.
  EXPECT_TRUE(platform::KeepFromOthers(file));
  EXPECT_EQ(testsupport::PermissionsOf(file.c_str()), 0600u);
  EXPECT_FALSE(platform::KeepFromOthers(root / "missing"));
}

}  // namespace
