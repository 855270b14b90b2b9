#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "platform/FileFacts.h"
#include "platform/InputFile.h"
#include "remote/FetchFolders.h"
#include "remote/FetchHarness.h"
#include "remote/LocalCopy.h"
#include "support/RefusedModeChange.h"
#include "support/ScopedUmask.h"
#include "support/TempDir.h"

using testsupport::ReadFile;
using testsupport::WriteFile;

namespace {

bool Exists(const std::string& path) {
  struct stat facts {};
  return lstat(path.c_str(), &facts) == 0;
}

}  // namespace

TEST(FetchFolders, TmpIsMadeAnewAndOnlyTheProgramsOwnFoldersGo) {
  const testsupport::ScopedUmask umask(0);  // copies must be private all the same
  for (const bool keepPrevious : {true, false}) {
    testsupport::TempDir archive;
    TFetchFolders folders(archive.Path());
    ASSERT_EQ(folders.Prepare(keepPrevious), std::nullopt);
    EXPECT_EQ(ModeOf(folders.Tmp()), 0700u);
    WriteFile(folders.Tmp() + "copy.txt", "first run");

    ASSERT_EQ(folders.Prepare(keepPrevious), std::nullopt);
    EXPECT_FALSE(Exists(folders.Tmp() + "copy.txt"));
    EXPECT_EQ(Exists(folders.Tmp2() + "copy.txt"), keepPrevious);

    WriteFile(folders.Tmp() + "copy.txt", "second run");
    ASSERT_EQ(folders.Prepare(keepPrevious), std::nullopt);
    if (keepPrevious) {
      EXPECT_EQ(ReadFile(folders.Tmp2() + "copy.txt"), "second run");
    }
    EXPECT_EQ(Exists(folders.Tmp2()), keepPrevious);
  }
}

TEST(FetchFolders, ADiskThatKeepsNoModesStillTakesTheCopies) {
  testsupport::TempDir archive;
  TFetchFolders folders(archive.Path());
  {
    const testsupport::RefusedModeChange fat;
    ASSERT_EQ(folders.Prepare(false), std::nullopt);
    const TCopyFolder srv = TCopyFolder::Open(folders.Tmp(), "srv/", true);
    ASSERT_TRUE(srv.IsOpen());
    TPendingCopy copy = srv.BeginCopy("a.txt");
    ASSERT_TRUE(copy.IsOpen());
    EXPECT_TRUE(copy.Write("a", 1));
    EXPECT_TRUE(copy.Commit({0, 0}));
    EXPECT_EQ(ReadFile(folders.Tmp() + "srv/a.txt"), "a");
  }
  // Where modes are kept, the folder is the owner's alone and the owner's
  // whole, whatever the umask took.
  const testsupport::ScopedUmask umask(0277);
  ASSERT_EQ(folders.Prepare(false), std::nullopt);
  EXPECT_EQ(ModeOf(folders.Tmp()), 0700u);
  EXPECT_EQ(ModeOf(TCopyFolder::Open(folders.Tmp(), "new/", true).Path()), 0700u);
}

TEST(FetchFolders, AMarkOutlivesNeitherItsFolderNorAKill) {
  testsupport::TempDir archive;
  TFetchFolders folders(archive.Path());
  ASSERT_EQ(folders.Prepare(true), std::nullopt);
  ASSERT_EQ(folders.Prepare(true), std::nullopt);  // tmp2 too
  // The user deletes the program's folders the way a file manager does, and
  // makes folders of the same names for files of their own.
  for (const char* name : {"tmp", "tmp2"}) {
    std::filesystem::remove_all(archive / name);
    WriteFile(archive / (std::string(name) + "/mine.txt"), "the user's");
  }
  for (const bool keepPrevious : {true, false}) {
    EXPECT_TRUE(folders.Prepare(keepPrevious).has_value());
    EXPECT_EQ(ReadFile(archive / "tmp/mine.txt"), "the user's");
    EXPECT_EQ(ReadFile(archive / "tmp2/mine.txt"), "the user's");
  }

  // A kill while "tmp" was made leaves no unmarked "tmp" behind.
  testsupport::TempDir killed;
  mkdir((killed / ".nolt2-new-tmp").c_str(), 0700);
  TFetchFolders afterKill(killed.Path());
  EXPECT_EQ(afterKill.Prepare(false), std::nullopt);
  EXPECT_FALSE(Exists(killed / ".nolt2-new-tmp"));
}

TEST(FetchFolders, AFolderOfSomeoneElseIsNeitherDeletedNorMoved) {
  const struct {
    const char* name;
    bool keepPrevious;
  } cases[] = {{"tmp", true}, {"tmp", false}, {"tmp2", true}, {"tmp2", false}};
  for (const auto& c : cases) {
    testsupport::TempDir archive;
    // An archive folder that is a home folder with a "tmp" of its own.
    WriteFile(archive / (std::string(c.name) + "/mine.txt"), "not the program's");
    TFetchFolders folders(archive.Path());
    const auto refusal = folders.Prepare(c.keepPrevious);
    ASSERT_TRUE(refusal.has_value()) << c.name;
    EXPECT_NE(refusal->find(c.name), std::string::npos) << *refusal;
    EXPECT_EQ(ReadFile(archive / (std::string(c.name) + "/mine.txt")), "not the program's");
  }
  // A link in place of "tmp" is not followed, even when "tmp" was the program's.
  testsupport::TempDir archive;
  testsupport::TempDir elsewhere;
  WriteFile(elsewhere / "precious.txt", "keep");
  TFetchFolders folders(archive.Path());
  ASSERT_EQ(folders.Prepare(false), std::nullopt);
  std::filesystem::remove_all(folders.Tmp());
  ASSERT_EQ(symlink(elsewhere.Path().c_str(), (archive / "tmp").c_str()), 0);
  EXPECT_TRUE(folders.Prepare(false).has_value());
  EXPECT_EQ(ReadFile(elsewhere / "precious.txt"), "keep");
}

TEST(CopyFileWithTime, AWholeCopyWithTheTimeOrNone) {
  const testsupport::ScopedUmask umask(0);  // copies must be private all the same
  testsupport::TempDir from;
  testsupport::TempDir to;
  WriteFile(from / "source", std::string(3 * 1048576 + 5, 'x'));
  const TDateTime written = platform::EncodeDateTime({2020, 5, 6, 7, 8, 10, 0});
  platform::SetLastWriteTime(from / "source", written);
  WriteFile(to / "source", "old");
  const TCopyFolder source = TCopyFolder::Open(from.Path(), "", false);
  const TCopyFolder destination = TCopyFolder::Open(to.Path(), "", false);

  ASSERT_TRUE(CopyFileWithTime(source, destination, "source"));
  EXPECT_EQ(ReadFile(to / "source"), ReadFile(from / "source"));
  EXPECT_DOUBLE_EQ(platform::GetFileFacts(to / "source")->lastWrite, written);
  EXPECT_EQ(ModeOf(to / "source"), 0600u);

  EXPECT_FALSE(CopyFileWithTime(source, destination, "missing"));
  EXPECT_FALSE(Exists(to / "missing"));
  platform::SetOpenFailureForTesting([](const std::string& path) { return path.ends_with("source"); });
  unlink((to / "source").c_str());
  EXPECT_FALSE(CopyFileWithTime(source, destination, "source"));
  platform::SetOpenFailureForTesting({});
  EXPECT_FALSE(Exists(to / "source"));
  // A link is no earlier copy, whatever it leads to.
  ASSERT_EQ(symlink((from / "source").c_str(), (from / "link").c_str()), 0);
  EXPECT_FALSE(CopyFileWithTime(source, destination, "link"));
  EXPECT_FALSE(Exists(to / "link"));
}

TEST(LocalCopy, CopiesNeverGoThroughALinkAtAnyLevel) {
  testsupport::TempDir dir;
  testsupport::TempDir elsewhere;
  WriteFile(elsewhere / "target", "untouched");
  mkdir((dir / "tmp").c_str(), 0700);
  // A link at the copy's own name is replaced; its target is left alone.
  ASSERT_EQ(symlink((elsewhere / "target").c_str(), (dir / "tmp/link").c_str()), 0);
  EXPECT_FALSE(TLocalCopy::CreateNew(dir / "tmp/link").IsOpen());
  {
    const TCopyFolder tmp = TCopyFolder::Open(dir / "tmp", "", false);
    TPendingCopy copy = tmp.BeginCopy("link");
    ASSERT_TRUE(copy.Write("new", 3));
    ASSERT_TRUE(copy.Commit({0, 0}));
    // A copy not committed leaves nothing.
    TPendingCopy dropped = tmp.BeginCopy("dropped");
    ASSERT_TRUE(dropped.Write("x", 1));
  }
  EXPECT_EQ(ReadFile(elsewhere / "target"), "untouched");
  EXPECT_EQ(ReadFile(dir / "tmp/link"), "new");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir / "tmp"), std::filesystem::directory_iterator()), 1);

  // A link in place of a level, or of the staging folder itself, is not entered.
  ASSERT_EQ(symlink(elsewhere.Path().c_str(), (dir / "tmp/srv").c_str()), 0);
  ASSERT_EQ(symlink(elsewhere.Path().c_str(), (dir / "tmp2").c_str()), 0);
  EXPECT_FALSE(TCopyFolder::Open(dir / "tmp", "srv/", true).IsOpen());
  EXPECT_FALSE(TCopyFolder::Open(dir / "tmp", "srv/deeper/", true).IsOpen());
  EXPECT_FALSE(TCopyFolder::Open(dir / "tmp2", "", false).IsOpen());
  EXPECT_FALSE(TCopyFolder::Open(dir / "tmp/", "srv", false).IsOpen());
  EXPECT_FALSE(Exists(elsewhere / "deeper"));
  EXPECT_TRUE(TCopyFolder::Open(dir / "tmp", "real/deeper/", true).IsOpen());
}
