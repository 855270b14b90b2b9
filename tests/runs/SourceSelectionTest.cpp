#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/FileSearch.h"
#include "runs/PathMask.h"
#include "runs/SourceSelection.h"
#include "support/TempDir.h"

namespace {

using testsupport::TempDir;
using testsupport::WriteFile;
using Paths = std::vector<std::string>;

// Drops the count that ExpandMask returns and keeps only the paths.
Paths Expand(const std::string& mask) {
  Paths found;
  ExpandMask(mask, found);
  return found;
}

class ExpandMaskTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // "noext" has no dot, ".hidden" and ".h.doc" start with one, and "w.DOC" differs from the
    // other names only in case.
    for (const char* name : {"docs/z.doc", "docs/a/x.doc", "docs/a/b/y.doc", "docs/B/w.DOC", "docs/.hidden/h.doc",
                             "docs/.h.doc", "docs/note.txt", "docs/noext", "elsewhere/l.doc"}) {
      WriteFile(dir / name, "x");
    }
    // The link points at a folder that holds a matching "l.doc", so its absence from the results
    // shows links are not followed.
    EXPECT_EQ(symlink((dir / "elsewhere").c_str(), (dir / "docs/link").c_str()), 0);
    // The FIFO's name ends in ".doc", so masks match it like an ordinary file.
    mkfifo((dir / "docs/pipe.doc").c_str(), 0600);
  }
  TempDir dir;
};

// Within each level, subfolder results come before the folder's own files, so "a/b/y.doc" precedes
// "a/x.doc" and every subfolder file precedes "z.doc". The count of 3 is ".h.doc", "pipe.doc" and
// "z.doc".
TEST_F(ExpandMaskTest, SubFolderMarkerListsTheDeepestFoldersFirst) {
  const std::string docs = dir / "docs/";
  Paths found;
  // Only the files of the mask's own folder are counted.
  EXPECT_EQ(ExpandMask(docs + "*/*.doc", found), 3);
  // Sorted without regard to case; ".hidden" and the linked folder are not
  // entered; the dot-file and the FIFO of the folder itself are listed.
  EXPECT_EQ(found, (Paths{docs + "a/b/y.doc", docs + "a/x.doc", docs + "B/w.DOC", docs + ".h.doc",
                          docs + "pipe.doc", docs + "z.doc"}));
}

TEST_F(ExpandMaskTest, PlainMaskListsOnlyItsOwnFolder) {
  const std::string docs = dir / "docs/";
  // "*.*" also matches "noext", which has no dot, and no folder name is listed.
  EXPECT_EQ(Expand(docs + "*.*"), (Paths{docs + ".h.doc", docs + "noext", docs + "note.txt", docs + "pipe.doc",
                                         docs + "z.doc"}));
  // A case-insensitive match hands back the name as it is stored on disk.
  EXPECT_EQ(Expand(docs + "Z.DOC"), (Paths{docs + "z.doc"}));
  EXPECT_EQ(Expand(docs + "n?te.*"), (Paths{docs + "note.txt"}));
}

// A mask that ends in a slash has no name part, so it lists nothing, even with the subfolder
// marker.
TEST_F(ExpandMaskTest, NothingWithoutANamePartOrAFolder) {
  EXPECT_TRUE(Expand(dir / "docs/").empty());
  EXPECT_TRUE(Expand(dir / "docs/*/").empty());
  EXPECT_TRUE(Expand(dir / "missing/*.*").empty());
  EXPECT_TRUE(Expand(dir / "docs/*/none.*").empty());
}

TEST_F(ExpandMaskTest, RelativeMasksStayRelativeToTheCurrentFolder) {
  const std::string before = std::filesystem::current_path();
  ASSERT_EQ(chdir((dir / "docs").c_str()), 0);
  const Paths found = Expand("a/*/*.doc");
  const Paths plain = Expand("*.txt");
  ASSERT_EQ(chdir(before.c_str()), 0);
  // The results keep the mask's relative form and gain no leading folder.
  EXPECT_EQ(found, (Paths{"a/b/y.doc", "a/x.doc"}));
  EXPECT_EQ(plain, (Paths{"note.txt"}));
}

TEST(ExpandMask, FolderNamesFoundOnDiskAreNeverPatterns) {
  TempDir dir;
  const std::string root = dir / "root/";
  // Folders whose names a mask would read as wildcards, beside folders
  // those wildcards would match.
  for (const char* name : {"*/star.txt", "*/*/deep.txt", "a?/question.txt", "ab/sibling.txt", "[x]/set.txt",
                           "x/plain.txt", "top.txt"}) {
    WriteFile(root + name, "x");
  }
  EXPECT_EQ(Expand(root + "*/*.txt"),
            (Paths{root + "*/*/deep.txt", root + "*/star.txt", root + "[x]/set.txt", root + "a?/question.txt",
                   root + "ab/sibling.txt", root + "x/plain.txt", root + "top.txt"}));
}

TEST_F(ExpandMaskTest, DotSegmentsOfTheMaskNeverReachThePaths) {
  const std::string docs = dir / "docs/";
  // "./" and "a/../" are resolved, so the results come back under "docs/".
  EXPECT_EQ(Expand(dir / "docs/./a/../*.txt"), (Paths{docs + "note.txt"}));
  EXPECT_EQ(Expand(dir / "elsewhere/..//docs/a/./*/*.doc"), (Paths{docs + "a/b/y.doc", docs + "a/x.doc"}));
  // A relative mask that climbs out of the current folder is taken from the
  // root, so the stored names cannot climb either.
  const std::string before = std::filesystem::current_path();
  ASSERT_EQ(chdir((dir / "elsewhere").c_str()), 0);
  const Paths climbing = Expand("../docs/*.txt");
  const Paths inside = Expand("./*.doc");
  ASSERT_EQ(chdir(before.c_str()), 0);
  EXPECT_EQ(climbing, (Paths{docs + "note.txt"}));
  // The leading "./" is dropped, while "../" made the result absolute.
  EXPECT_EQ(inside, (Paths{"l.doc"}));
}

TEST_F(ExpandMaskTest, FoldersThatCannotBeReadAreHandedBack) {
  const std::string docs = dir / "docs/";
  // Root reads every folder whatever its rights: the refusal comes from the seam.
  platform::SetFolderReadFailureForTesting(
      [&](const std::string& folder) { return folder == docs + "a/" ? EACCES : 0; });
  // Each case pairs a mask with the paths it should list and the folders it should report, in that
  // order.
  struct Case {
    std::string mask;
    Paths found;
    std::vector<std::pair<std::string, int>> unreadable;
  };
  const std::vector<Case> cases = {
      // The refused folder and the one below it are missing from the files.
      {docs + "*/*.doc",
       {docs + "B/w.DOC", docs + ".h.doc", docs + "pipe.doc", docs + "z.doc"},
       {{docs + "a/", EACCES}}},
      {docs + "a/*.doc", {}, {{docs + "a/", EACCES}}},
      {dir / "unplugged/Documents/*/*.*", {}, {{dir / "unplugged/Documents/", ENOENT}}},
      {docs + "note.txt/*.*", {}, {{docs + "note.txt/", ENOTDIR}}},
      // A folder that is there and simply holds no match is no failure.
      {docs + "*.none", {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mask);
    Paths found;
    std::vector<TUnreadableFolder> unreadable;
    ExpandMask(c.mask, found, &unreadable);
    EXPECT_EQ(found, c.found);
    std::vector<std::pair<std::string, int>> seen;
    for (const auto& folder : unreadable) seen.emplace_back(folder.Folder, folder.Error);
    EXPECT_EQ(seen, c.unreadable);
  }
  // Clears the seam so that later tests read every folder.
  platform::SetFolderReadFailureForTesting(nullptr);
}

TEST(ExpandMaskTree, ManyFoldersReadSideBySideComeInTheOrderOfOneReader) {
  TempDir dir;
  const std::string root = dir / "root/";
  Paths expected;
  std::vector<std::pair<std::string, int>> expectedUnreadable;
  // Each "d" name has three digits (100 to 139), so sorting by name gives the same order as
  // counting up.
  for (int i = 0; i < 40; ++i) {
    const std::string folder = root + "d" + std::to_string(100 + i) + "/";
    WriteFile(folder + "x/f.txt", "f");
    WriteFile(folder + "g.txt", "g");
    // The folders with i = 5, 18 and 31 have their "x/" subfolder refused. Each of those three
    // folders then lists only its "g.txt".
    if (i % 13 == 5) {
      expectedUnreadable.emplace_back(folder + "x/", EACCES);
    } else {
      expected.push_back(folder + "x/f.txt");
    }
    expected.push_back(folder + "g.txt");
  }
  WriteFile(root + "top.txt", "t");
  expected.push_back(root + "top.txt");
  platform::SetFolderReadFailureForTesting([&](const std::string& folder) {
    for (const auto& [refused, error] : expectedUnreadable) {
      if (folder == refused) return error;
    }
    return 0;
  });
  Paths found;
  std::vector<TUnreadableFolder> unreadable;
  // Only "top.txt" lies in the root itself, so the count is 1.
  EXPECT_EQ(ExpandMask(root + "*/*.txt", found, &unreadable), 1);
  platform::SetFolderReadFailureForTesting(nullptr);
  EXPECT_EQ(found, expected);
  std::vector<std::pair<std::string, int>> seen;
  for (const auto& folder : unreadable) seen.emplace_back(folder.Folder, folder.Error);
  EXPECT_EQ(seen, expectedUnreadable);
}

TEST(SplitMasks, SplitsAtEverySemicolonWithoutTrimming) {
  const std::vector<std::pair<std::string, Paths>> cases = {
      {"*.tmp;;*.bak", {"*.tmp", "", "*.bak"}},
      {"*.tmp;", {"*.tmp"}},
      {"", {}},
      {"*.tmp; *.bak", {"*.tmp", " *.bak"}},
      {";", {""}},
  };
  for (const auto& [text, expected] : cases) {
    // The "left over" entry must be gone afterwards, which shows that the target is replaced
    // rather than appended to.
    Paths target = {"left over"};
    SplitMasks(target, text);
    EXPECT_EQ(target, expected) << text;
  }
}

TEST(PathMask, MatchesWholePaths) {
  struct Case {
    const char* mask;
    const char* path;
    bool matches;
  };
  const Case cases[] = {
      {"*.tmp", "/home/u/a.tmp", true},
      {"*.tmp", "/home/u/a.tmp.txt", false},
      {"a.tmp", "/home/u/a.tmp", false},  // compared with the whole path
      {"*/cache/*", "/home/u/cache/x", true},
      {"*.TMP", "/home/u/a.tmp", true},
      {" *.bak", "/home/u/a.bak", false},  // the space is part of the mask
      {"*/?.log", "/var/a.log", true},
      {"*/?.log", "/var/ab.log", false},
      {"*/[a-c].txt", "/d/B.txt", true},
      {"*/[!a-c].txt", "/d/b.txt", false},
      {"*/[!a-c].txt", "/d/x.txt", true},
      {"*\\x", "/d\\x", true},  // a backslash is an ordinary character
      {"*[a.txt", "/d/[a.txt", false},  // an unclosed set matches nothing
      {"", "/d/a", false},
  };
  for (const auto& c : cases) {
    // Matching ignores case, "?" stands for exactly one character, "[!...]" negates a set, and an
    // empty mask matches nothing.
    EXPECT_EQ(TPathMask(c.mask).Matches(c.path), c.matches) << c.mask << " ~ " << c.path;
  }
  EXPECT_TRUE(TPathMask("*[a.txt").IsMalformed());
  // A "]" right after "[" is part of the set, so this mask is well formed.
  EXPECT_FALSE(TPathMask("*[]a].txt").IsMalformed());
}

}  // namespace
