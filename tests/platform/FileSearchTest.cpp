/*
 * Tests the name pattern matcher and folder listing. Matching ignores case, also for Cyrillic
 * letters, and "*.*" matches names with no dot. Listings come sorted without regard to case, each
 * entry with its kind. Only ReadFolder reports why a folder could not be read.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/FileSearch.h"
#include "support/TempDir.h"

using namespace platform;

TEST(FileSearchPattern, MatchesLikeTheFileSearch) {
  struct Case {
    const char* name;
    const char* pattern;
    bool matches;
  };
  // "Data01.*" matches Data01 itself but not Data011.zip, a leading space in the pattern is not
  // ignored, and an empty name matches "*".
  const Case cases[] = {
      {"report.TXT", "*.txt", true},     {"report.txt", "*.doc", false},
      {"Makefile", "*.*", true},         {".bashrc", "*.*", true},
      {"Data01", "Data01.*", true},      {"Data01.zip", "data01.*", true},
      {"Data011.zip", "Data01.*", false}, {"a.b.c", "*.c", true},
      {"abc", "a?c", true},              {"ac", "a?c", false},
      {"ДОКЛАД.doc", "доклад.*", true},  {"x.tmp", " *.tmp", false},
      {"aaa", "*a*a*a*", true},          {"", "*", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MatchesFileSearchPattern(c.name, c.pattern), c.matches) << c.name << " ~ " << c.pattern;
  }
}

TEST(ListFolder, SortsWithoutCaseAndTellsKinds) {
  testsupport::TempDir dir;
  testsupport::WriteFile(dir / "b.txt", "b");
  testsupport::WriteFile(dir / "A.txt", "a");
  testsupport::WriteFile(dir / "sub/c.txt", "c");
  ASSERT_EQ(symlink((dir / "sub").c_str(), (dir / "link").c_str()), 0);
  ASSERT_EQ(symlink((dir / "b.txt").c_str(), (dir / "filelink").c_str()), 0);
  ASSERT_EQ(symlink((dir / "nowhere").c_str(), (dir / "dangling").c_str()), 0);
  ASSERT_EQ(mkfifo((dir / "pipe").c_str(), 0600), 0);

  const auto entries = ListFolder(dir.Path());
  std::vector<std::pair<std::string, EntryKind>> seen;
  for (const auto& e : entries) seen.emplace_back(e.name, e.kind);
  // A link to a folder is LinkedFolder and a link to a file counts as File, while a dangling link
  // and a FIFO are System.
  const std::vector<std::pair<std::string, EntryKind>> expected = {
      {"A.txt", EntryKind::File},           {"b.txt", EntryKind::File},
      {"dangling", EntryKind::System},      {"filelink", EntryKind::File},
      {"link", EntryKind::LinkedFolder},    {"pipe", EntryKind::System},
      {"sub", EntryKind::Folder},
  };
  EXPECT_EQ(seen, expected);

  const auto texts = ListFolder(dir.Path(), "*.TXT");
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0].name, "A.txt");
  // A missing folder lists as empty, the same as a folder holding no entries.
  EXPECT_TRUE(ListFolder(dir / "missing").empty());
  // Only ReadFolder tells an empty folder from one it could not read.
  EXPECT_EQ(ReadFolder(dir.Path()).error, 0);
  EXPECT_EQ(ReadFolder(dir / "missing").error, ENOENT);
  EXPECT_EQ(ReadFolder(dir / "b.txt").error, ENOTDIR);
}
