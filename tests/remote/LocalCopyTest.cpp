#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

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
    EXPECT_TRUE(MakePrivateFolder(folders.Tmp() + "srv/"));
    TLocalCopy copy = TLocalCopy::CreateNew(folders.Tmp() + "srv/a.txt");
    ASSERT_TRUE(copy.IsOpen());
    EXPECT_TRUE(copy.Write("a", 1));
    EXPECT_TRUE(copy.Close());
  }
  // Where modes are kept, the folder is the owner's alone and the owner's
  // whole, whatever the umask took.
  const testsupport::ScopedUmask umask(0277);
  ASSERT_EQ(folders.Prepare(false), std::nullopt);
  EXPECT_EQ(ModeOf(folders.Tmp()), 0700u);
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
  rmdir(folders.Tmp().c_str());
  ASSERT_EQ(symlink(elsewhere.Path().c_str(), (archive / "tmp").c_str()), 0);
  EXPECT_TRUE(folders.Prepare(false).has_value());
  EXPECT_EQ(ReadFile(elsewhere / "precious.txt"), "keep");
}

TEST(CopyFileWithTime, AWholeCopyWithTheTimeOrNone) {
  const testsupport::ScopedUmask umask(0);  // copies must be private all the same
  testsupport::TempDir dir;
  WriteFile(dir / "source", std::string(3 * 1048576 + 5, 'x'));
  const TDateTime written = platform::EncodeDateTime({2020, 5, 6, 7, 8, 10, 0});
  platform::SetLastWriteTime(dir / "source", written);
  WriteFile(dir / "destination", "old");

  ASSERT_TRUE(CopyFileWithTime(dir / "source", dir / "destination"));
  EXPECT_EQ(ReadFile(dir / "destination"), ReadFile(dir / "source"));
  EXPECT_DOUBLE_EQ(platform::GetFileFacts(dir / "destination")->lastWrite, written);
  EXPECT_EQ(ModeOf(dir / "destination"), 0600u);

  EXPECT_FALSE(CopyFileWithTime(dir / "missing", dir / "other"));
  EXPECT_FALSE(Exists(dir / "other"));
  platform::SetOpenFailureForTesting([](const std::string& path) { return path.ends_with("source"); });
  EXPECT_FALSE(CopyFileWithTime(dir / "source", dir / "other"));
  platform::SetOpenFailureForTesting({});
  EXPECT_FALSE(Exists(dir / "other"));
}

TEST(LocalCopy, NewCopiesNeverGoThroughWhatIsAtTheirPath) {
  testsupport::TempDir dir;
  WriteFile(dir / "target", "untouched");
  ASSERT_EQ(symlink((dir / "target").c_str(), (dir / "link").c_str()), 0);
  EXPECT_FALSE(TLocalCopy::CreateNew(dir / "link").IsOpen());
  TLocalCopy replaced = TLocalCopy::Replace(dir / "link");
  ASSERT_TRUE(replaced.IsOpen());
  ASSERT_TRUE(replaced.Write("new", 3));
  ASSERT_TRUE(replaced.Close());
  EXPECT_EQ(ReadFile(dir / "target"), "untouched");
  EXPECT_EQ(ReadFile(dir / "link"), "new");
}
