/*
 * Tests the platform file layer: file facts mapped to DOS-style attributes, last write times, free
 * space, and path splitting and normalising. It also covers the open-failure seam of InputFile,
 * renaming that never replaces a file, and syncing the folder that holds a path. Each test works
 * in its own TempDir.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <utility>

#include "platform/FileFacts.h"
#include "platform/InputFile.h"
#include "platform/RenameWithoutReplacing.h"
#include "platform/SyncFolder.h"
#include "support/TempDir.h"

using namespace platform;

TEST(FileFacts, MapsAttributes) {
  testsupport::TempDir dir;
  testsupport::WriteFile(dir / "plain.txt", "12345");
  testsupport::WriteFile(dir / ".hidden", "");
  ASSERT_EQ(mkfifo((dir / "pipe").c_str(), 0600), 0);
  // Read-only permissions map to the read-only attribute, a name starting with a dot maps to
  // hidden, and a FIFO is reported as a system file.
  ASSERT_EQ(chmod((dir / "plain.txt").c_str(), 0444), 0);

  const auto plain = GetFileFacts(dir / "plain.txt");
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->size, 5u);
  EXPECT_EQ(plain->dosAttributes, kAttrArchive | kAttrReadOnly);
  EXPECT_EQ(GetFileFacts(dir / ".hidden")->dosAttributes, kAttrArchive | kAttrHidden);
  EXPECT_TRUE(GetFileFacts(dir / "pipe")->isSystem);
  EXPECT_EQ(GetFileFacts(dir.Path())->dosAttributes & kAttrDirectory, kAttrDirectory);
  EXPECT_FALSE(GetFileFacts(dir / "missing"));

  // The file is removed even though its permissions were set to read-only.
  EXPECT_TRUE(DeleteFileForced(dir / "plain.txt"));
  EXPECT_FALSE(FileExists(dir / "plain.txt"));
}

TEST(FileFacts, SetsLastWriteTime) {
  testsupport::TempDir dir;
  testsupport::WriteFile(dir / "a", "");
  const TDateTime when = EncodeDateTime({2025, 6, 1, 10, 20, 30, 0});
  ASSERT_TRUE(SetLastWriteTime(dir / "a", when));
  // The time read back must be within a tenth of a second of the time set.
  EXPECT_NEAR(GetFileFacts(dir / "a")->lastWrite, when, kOneSecond / 10);
}

TEST(FileFacts, FreeBytesOfAFolder) {
  testsupport::TempDir dir;
  // value_or(-1) makes an empty result fail the check, the same as a count of zero.
  EXPECT_GT(FreeBytes(dir.Path()).value_or(-1), 0);
  EXPECT_FALSE(FreeBytes(dir / "missing"));
  // A file system that reports no blocks at all (procfs, like some network
  // and FUSE mounts) has no known free space, not none: the rotation would
  // delete every archive.
  EXPECT_FALSE(FreeBytes("/proc/"));
}

TEST(PathParts, SplitsOnSlash) {
  EXPECT_EQ(FileNamePart("/a/b/c.txt"), "c.txt");
  EXPECT_EQ(FolderPart("/a/b/c.txt"), "/a/b/");
  EXPECT_EQ(FolderPart("c.txt"), "");
  // A dot in a folder name is no extension, and an extension keeps its dot and its case.
  EXPECT_EQ(ExtensionOf("/a.b/c"), "");
  EXPECT_EQ(ExtensionOf("/a/Data01.ZIP"), ".ZIP");
  EXPECT_EQ(ChangeExtension("/a/Data01.zip", ".log"), "/a/Data01.log");
  EXPECT_EQ(WithTrailingSlash("/a"), "/a/");
  // An empty path stays empty instead of becoming the root.
  EXPECT_EQ(WithTrailingSlash(""), "");
}

TEST(InputFile, OpenFailureSeamActsLikeALockedFile) {
  testsupport::TempDir dir;
  testsupport::WriteFile(dir / "locked", "data");
  // While set, the seam makes opening any path ending in "locked" fail with EACCES. Setting it
  // empty restores normal opening for the later part of the test.
  SetOpenFailureForTesting([](const std::string& path) { return path.ends_with("locked"); });
  InputFile locked(dir / "locked");
  EXPECT_FALSE(locked.IsOpen());
  EXPECT_EQ(locked.Error(), EACCES);
  SetOpenFailureForTesting({});

  InputFile opened(dir / "locked");
  ASSERT_TRUE(opened.IsOpen());
  char buffer[8];
  // Read returns the count of bytes read, 4 here, and then 0 at the end of the file.
  EXPECT_EQ(opened.Read(buffer, sizeof buffer), 4);
  EXPECT_EQ(opened.Read(buffer, sizeof buffer), 0);
}

TEST(PathText, NormalisedPathsHoldNoDotSegments) {
  // Dot segments and doubled slashes are removed, ".." at the root stays at the root, and a path
  // that reduces to nothing becomes empty.
  const std::pair<const char*, const char*> cases[] = {
      {"/a/./b/../c.txt", "/a/c.txt"}, {"a//b/", "a/b/"}, {"/a/b/../", "/a/"},
      {"/../a", "/a"},                 {"./", ""},        {"", ""},
      {"a/..", ""},
  };
  for (const auto& [path, normal] : cases) EXPECT_EQ(NormalisePath(path), normal) << path;
  // A relative path that climbs out of the current folder starts at the root instead.
  EXPECT_EQ(NormalisePath("a/../../b"), std::filesystem::current_path().parent_path().string() + "/b");
}

TEST(RenameWithoutReplacing, MovesToAFreeNameAndNeverOverATakenOne) {
  testsupport::TempDir dir;
  testsupport::WriteFile(dir / "Data01.z03", "last part");
  testsupport::WriteFile(dir / "Data02.zip", "someone else's");
  // The failed rename sets errno to EEXIST and leaves the taken file's content as it was.
  EXPECT_FALSE(RenameWithoutReplacing(dir / "Data01.z03", dir / "Data02.zip"));
  EXPECT_EQ(errno, EEXIST);
  EXPECT_EQ(testsupport::ReadFile(dir / "Data02.zip"), "someone else's");
  ASSERT_TRUE(RenameWithoutReplacing(dir / "Data01.z03", dir / "Data01.zip"));
  EXPECT_EQ(testsupport::ReadFile(dir / "Data01.zip"), "last part");
  EXPECT_FALSE(FileExists(dir / "Data01.z03"));
}

TEST(SyncFolderOf, SyncsTheFolderThatHoldsAPath) {
  testsupport::TempDir dir;
  EXPECT_TRUE(SyncFolderOf(dir / "Data01.zip"));  // the file need not exist
  // A folder that does not exist cannot be synced, so the call reports failure.
  EXPECT_FALSE(SyncFolderOf(dir / "unmounted/Data01.zip"));
}
