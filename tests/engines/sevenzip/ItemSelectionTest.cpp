/*
 * Tests how GatherItems turns entries (plain paths, folders and "*" wildcards) into a table of
 * rows with a total size and a list of names it could not store. It also tests how StoredName
 * turns a path into the name kept in the archive, using the root prefix, the filename-only switch
 * and an optional renaming callback.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <vector>

#include "engines/sevenzip/ItemNaming.h"
#include "engines/sevenzip/ItemTable.h"
#include "support/TempDir.h"

using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

// Keeps the rows' paths in table order, so the comparisons check the order as well as the content.
std::vector<std::string> PathsOf(const TItemTable& table) {
  std::vector<std::string> paths;
  for (const TItemToStore& row : table.rows) paths.push_back(row.path);
  return paths;
}

TEST(GatherItems, AWildcardSelectsByExactExtension) {
  TempDir dir;
  WriteFile(dir / "f/README", "12");
  WriteFile(dir / "f/a.txt", "123");
  WriteFile(dir / "f/b.TXT", "1234");
  WriteFile(dir / "f/sub/deep.txt", "12345");
  const std::string f = dir / "f";
  const std::atomic<bool> noCancel{false};

  struct Case {
    std::string entry;
    TGatherOptions options;
    std::vector<std::string> expected;
  };
  // "*" matches only names with no extension, "*.*" matches every file, and "*.txt" matches the
  // extension with its case, so b.TXT is left out. The entry's folder comes first and subfolders
  // are listed. The first option set also gathers deep.txt from sub, and the second leaves sub
  // out.
  const std::vector<Case> cases = {
      {f + "/*", {}, {f, f + "/README", f + "/sub"}},
      {f + "/*.*", {}, {f, f + "/a.txt", f + "/b.TXT", f + "/README", f + "/sub"}},
      {f + "/*.txt", {}, {f, f + "/a.txt", f + "/sub"}},
      {f + "/*.txt", {true, false}, {f, f + "/a.txt", f + "/sub", f + "/sub/deep.txt"}},
      {f + "/*.txt", {false, true}, {f, f + "/a.txt"}},
      {f + "/su*.txt", {}, {}},  // text before the "*" is part of the folder name
      {f + "/a.txt", {}, {f + "/a.txt"}},
      {f + "/sub/", {}, {f + "/sub"}},
      {f + "/missing", {}, {}},
  };
  for (const Case& c : cases) {
    // Tags every failure with the entry being tested.
    SCOPED_TRACE(c.entry);
    EXPECT_EQ(PathsOf(GatherItems({c.entry}, c.options, noCancel)), c.expected);
  }

  // A file whose own name holds the "*" is that file.
  WriteFile(dir / "g/we*rd.txt", "1");
  EXPECT_EQ(PathsOf(GatherItems({dir / "g/we*rd.txt"}, {}, noCancel)), std::vector<std::string>{dir / "g/we*rd.txt"});

  const TItemTable all = GatherItems({f + "/*.*", f + "/sub/deep.txt"}, {}, noCancel);
  // The total is README 2 + a.txt 3 + b.TXT 4 + deep.txt 5 = 14 bytes. Folders add nothing.
  EXPECT_EQ(all.totalSize, 2u + 3 + 4 + 5);
  // The folder f is the first row, and deep.txt, given last, is the last row.
  EXPECT_TRUE(all.rows.front().IsDirectory());
  EXPECT_FALSE(all.rows.back().IsDirectory());
}

// Linux names may hold "*": a file or folder that exists under the entry's
// very name is that file, not a wildcard.
TEST(GatherItems, AnExistingPathWithAStarIsTakenAsItIs) {
  TempDir dir;
  WriteFile(dir / "a*b/c.txt", "1");
  WriteFile(dir / "*/d", "2");
  WriteFile(dir / "x/e", "3");
  const std::atomic<bool> noCancel{false};
  // A folder named "*" exists, so the entry "*" is that folder alone and is not expanded to a*b, x
  // and the others.
  EXPECT_EQ(PathsOf(GatherItems({dir / "a*b/c.txt", dir / "*/d", dir / "*"}, {}, noCancel)),
            (std::vector<std::string>{dir / "a*b/c.txt", dir / "*/d", dir / "*"}));
  // Without such a file the star is still a wildcard.
  EXPECT_EQ(PathsOf(GatherItems({dir / "x/*"}, {}, noCancel)), (std::vector<std::string>{dir / "x", dir / "x/e"}));
}

TEST(GatherItems, LeavesOutWhatCannotBeRead) {
  TempDir dir;
  WriteFile(dir / "f/a.txt", "1");
  ASSERT_EQ(mkfifo((dir / "f/pipe.txt").c_str(), 0600), 0);
  ASSERT_EQ(symlink((dir / "nowhere").c_str(), (dir / "f/dangling.txt").c_str()), 0);
  const std::atomic<bool> noCancel{false};
  const TItemTable table = GatherItems(
      {dir / "f/*.txt", dir / "f/pipe.txt", dir / "f/gone.txt", dir / "f/dangling.txt", dir / "f/a.txt"}, {},
      noCancel);
  // The wildcard passes over the pipe and the dangling link. Naming a.txt a second time adds a
  // second row, so duplicates are kept.
  EXPECT_EQ(PathsOf(table), (std::vector<std::string>{dir / "f", dir / "f/a.txt", dir / "f/a.txt"}));
  // A name of something that cannot be stored is handed back; what a wildcard
  // passes over is not.
  EXPECT_EQ(table.notFound,
            (std::vector<std::string>{dir / "f/pipe.txt", dir / "f/gone.txt", dir / "f/dangling.txt"}));
}

TEST(StoredName, DropsTheRootPrefixTheLeadingSlashAndOptionallyTheFolders) {
  struct Case {
    std::string path;
    std::string rootPrefix;
    bool storeOnlyFilename;
    std::string expected;
  };
  // The root prefix is matched without regard to case. A path outside the prefix only loses its
  // leading "/". The filename-only switch keeps the last part. A relative path is left unchanged.
  const std::vector<Case> cases = {
      {"/home/u/docs/a.txt", "", false, "home/u/docs/a.txt"},
      {"/home/u/docs", "", false, "home/u/docs"},
      {"/home/u/docs/a.txt", "/HOME/U/", false, "docs/a.txt"},
      {"/home/other/a.txt", "/HOME/U/", false, "home/other/a.txt"},
      {"/home/u/docs/a.txt", "", true, "a.txt"},
      {"relative/a.txt", "", false, "relative/a.txt"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(StoredName(c.path, 0, {c.rootPrefix, c.storeOnlyFilename, {}}), c.expected) << c.path;
  }

  const TNamingRules renaming{"", false, [](unsigned index, std::string& name) {
                                name = "/renamed/" + std::to_string(index);
                              }};
  // The callback gets the index and its result still loses the leading "/", so "/renamed/7" is
  // stored as "renamed/7".
  EXPECT_EQ(StoredName("/home/u/a.txt", 7, renaming), "renamed/7");
}

}  // namespace
