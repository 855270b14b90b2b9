#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "platform/DateTime.h"
#include "platform/FileFacts.h"
#include "runs/Catalogue.h"
#include "runs/LogFileEnds.h"
#include "runs/RunLogFormat.h"
#include "support/RefusedDeletion.h"
#include "support/TempDir.h"

namespace {

using testsupport::TempDir;
using testsupport::WriteFile;

TDateTime At(int day, int hour, int minute, int second) {
  return platform::EncodeDateTime({2026, 3, day, hour, minute, second, 0});
}

std::string CompleteLog(TDateTime start, TDateTime end) {
  return LogBeginLine(start) + "\r\nZiping files...\r\n/a - 50.0% OK\r\n\r\nFound 0 errors!\r\n" +
         LogEndLine(end) + "\r\n";
}

// A file of the given content, last written at the given moment.
void Place(const std::string& path, const std::string& content, TDateTime written) {
  WriteFile(path, content);
  platform::SetLastWriteTime(path, written);
}

std::vector<std::string> Names(const TCatalogue& catalogue) {
  std::vector<std::string> names;
  for (const auto& entry : catalogue.Entries()) names.push_back(entry.Item.Name);
  return names;
}

TEST(ReadFileEnds, FirstAndLastLineWhateverTheEndings) {
  TempDir dir;
  struct Case {
    std::string content;
    std::string first;
    std::string last;
  };
  const std::string longLine(5000, 'x');
  const Case cases[] = {
      {"", "", ""},
      {"one", "one", "one"},
      {"one\r\ntwo\r\n", "one", "two"},
      {"one\r\ntwo", "one", "two"},
      {"one\ntwo\n\n", "one", ""},  // an empty last line
      {"one\rtwo\r", "one", "two"},
      {longLine + "\r\n" + longLine + "END \r\n", longLine, longLine + "END "},  // longer than one read
  };
  for (const auto& c : cases) {
    WriteFile(dir / "log", c.content);
    const auto ends = ReadFileEnds(dir / "log");
    ASSERT_TRUE(ends);
    EXPECT_EQ(ends->FirstLine, c.first) << c.content.substr(0, 20);
    EXPECT_EQ(ends->LastLine(), c.last) << c.content.substr(0, 20);
  }
  EXPECT_FALSE(ReadFileEnds(dir / "missing"));
}

TEST(NoltItem, DurationAndCompletenessComeFromTheLog) {
  TempDir dir;
  Place(dir / "Data01.zip", "zip", At(9, 7, 10, 0));
  WriteFile(dir / "Data01.log", CompleteLog(At(9, 7, 5, 9), At(9, 7, 10, 0)));
  const tNoltItem item(dir / "Data01.zip", 3);
  EXPECT_EQ(item.LogName, dir / "Data01.log");
  EXPECT_EQ(item.Created, At(9, 7, 10, 0));
  EXPECT_NEAR(item.Duration, (4 * 60 + 51) * platform::kOneSecond, 1e-9);
  EXPECT_FALSE(item.Unfinished);
  EXPECT_FALSE(item.IsLogOnly);

  // Killed during the run: no END line. A log without a start time.
  WriteFile(dir / "Data01.log", LogBeginLine(At(9, 7, 5, 9)) + "\r\nZiping files...\r\n/a");
  EXPECT_TRUE(tNoltItem(dir / "Data01.zip", 3).Unfinished);
  WriteFile(dir / "Data01.log", "garbage\r\n" + LogEndLine(At(9, 7, 10, 0)));
  EXPECT_EQ(tNoltItem(dir / "Data01.zip", 3).Duration, 0);
  // An unreadable log: no start time, unfinished.
  std::remove((dir / "Data01.log").c_str());
  const tNoltItem lost(dir / "Data01.zip", 3);
  EXPECT_EQ(lost.Duration, 0);
  EXPECT_TRUE(lost.Unfinished);
}

TEST(Catalogue, ListsArchivesWithLogsAndLonelyLogsOldestFirst) {
  TempDir dir;
  const std::string folder = dir.Path();
  Place(dir / "Data01.zip", std::string(1000, 'z'), At(2, 8, 0, 0));
  Place(dir / "Data01.zip.z01", std::string(500, 'v'), At(2, 8, 0, 0));
  Place(dir / "Data01.log", CompleteLog(At(2, 7, 59, 0), At(2, 8, 0, 0)), At(2, 8, 0, 0));
  Place(dir / "Data02.log", "++ BEGIN\r\nFound 1 errors!\r\n", At(3, 8, 0, 0));
  Place(dir / "photos.7z", "7z", At(4, 8, 0, 0));  // not named by a run, no log: never listed
  Place(dir / "DATA04.7Z", std::string(300, 's'), At(1, 8, 0, 0));
  Place(dir / "Data04.log", CompleteLog(At(1, 7, 0, 0), At(1, 8, 0, 0)), At(1, 8, 0, 0));
  mkdir((dir / "tmp").c_str(), 0700);

  TCatalogue catalogue;
  catalogue.RescanCatalogue(folder);
  EXPECT_EQ(Names(catalogue), (std::vector<std::string>{"DATA04.7Z", "Data01.zip", "Data02.log"}));
  const auto& entries = catalogue.Entries();
  EXPECT_EQ(entries[0].Item.LogName, dir / "Data04.log");  // found without regard to case
  EXPECT_EQ(entries[1].ArchiveBytes, 1500);                 // with its volume, without its log
  EXPECT_TRUE(entries[2].Item.IsLogOnly);
  EXPECT_EQ(entries[2].ArchiveBytes, entries[2].Item.Size);
  EXPECT_EQ(catalogue.TotalArchiveBytes(), 300 + 1500 + entries[2].Item.Size);
  // The log found last is selected, wherever the sort put it.
  ASSERT_TRUE(catalogue.SelectedIndex());
  EXPECT_EQ(*catalogue.SelectedIndex(), 2u);
  EXPECT_EQ(catalogue.Newest()->Item.Name, "Data02.log");

  const TFixedLocaleFormat locale;
  const TMessageTable texts = BuiltInInfoText();
  const TCatalogueRow archive = DescribeCatalogueEntry(entries[1], locale, texts);
  EXPECT_EQ(archive.Length, "0.1 MB");
  EXPECT_EQ(archive.Created, "02.03.2026 08:00:00");
  EXPECT_EQ(archive.Taking, "00:01:00");
  EXPECT_EQ(archive.Image, 0);
  const TCatalogueRow lonely = DescribeCatalogueEntry(entries[2], locale, texts);
  EXPECT_EQ(lonely.Length, std::to_string(entries[2].Item.Size));
  EXPECT_EQ(lonely.Taking, "грешка");
  EXPECT_EQ(lonely.Image, 1);
  const TCatalogueTotals totals = DescribeCatalogueTotals(catalogue, locale, texts);
  EXPECT_EQ(totals.FileCount, " Файлове: 3");
  EXPECT_EQ(totals.TotalSize, " Общ размер: 0.1 MB");
}

TEST(Catalogue, UnfinishedRunIsMarked) {
  TempDir dir;
  Place(dir / "Data01.zip", "z", At(2, 8, 0, 0));
  WriteFile(dir / "Data01.log", LogBeginLine(At(2, 7, 0, 0)) + "\r\nZiping files...\r\n");
  TCatalogue catalogue;
  catalogue.RescanCatalogue(dir.Path());
  ASSERT_EQ(catalogue.Entries().size(), 1u);
  const TCatalogueRow row = DescribeCatalogueEntry(catalogue.Entries()[0], TFixedLocaleFormat(), BuiltInInfoText());
  EXPECT_EQ(row.Taking, "незавършен");
  EXPECT_EQ(row.Image, 1);
}

// Runs stand in the order their logs' BEGIN lines give, whatever the file
// times say; an archive without a log by its file time; a run dated more than
// a day after now before all others.
TEST(Catalogue, RunsAreOrderedByTheStartTheirLogsGive) {
  TempDir dir;
  const TDateTime now = At(20, 12, 0, 0);
  // Copied in name order: the file times run backwards.
  Place(dir / "Data01.zip", "z", At(19, 8, 0, 0));
  Place(dir / "Data01.log", CompleteLog(At(2, 7, 0, 0), At(2, 8, 0, 0)), At(19, 8, 0, 0));
  Place(dir / "Data02.zip", "z", At(18, 8, 0, 0));
  Place(dir / "Data02.log", CompleteLog(At(4, 7, 0, 0), At(4, 8, 0, 0)), At(18, 8, 0, 0));
  // Made under a clock a year ahead.
  Place(dir / "Data03.zip", "z", At(17, 8, 0, 0) + 365);
  Place(dir / "Data03.log", CompleteLog(At(6, 7, 0, 0) + 365, At(6, 8, 0, 0) + 365), At(17, 8, 0, 0) + 365);
  // Its log is gone: its file time places it. And one started within a day ahead.
  Place(dir / "Data04.zip", "z", At(3, 8, 0, 0));
  Place(dir / "Data05.zip", "z", At(1, 8, 0, 0));
  Place(dir / "Data05.log", CompleteLog(At(20, 20, 0, 0), At(20, 21, 0, 0)), At(1, 8, 0, 0));
  TCatalogue catalogue;
  catalogue.RescanCatalogue(dir.Path(), now);
  EXPECT_EQ(Names(catalogue),
            (std::vector<std::string>{"Data03.zip", "Data01.zip", "Data04.zip", "Data02.zip", "Data05.zip"}));
  const auto& orphan = catalogue.Entries()[2].Item;
  EXPECT_TRUE(orphan.Unfinished);
  EXPECT_FALSE(orphan.IsGood());
}

// A note appended to a log, or stray bytes, leave the run ended; a line that
// merely holds "END " never ends one.
TEST(NoltItem, TheEndLineIsFoundAmongTheLastLines) {
  TempDir dir;
  const std::string complete = CompleteLog(At(9, 7, 5, 9), At(9, 7, 10, 0));
  const struct {
    std::string log;
    bool unfinished;
  } cases[] = {
      {complete + "checked 14.12 - ok\r\n", false},
      {complete + "checked 14.12 - ok", false},
      {complete + std::string("\0\x7f\xff\r\n\r\n\n", 7), false},
      {complete + std::string(14, '\n'), false},
      {complete + std::string(20, '\n'), true},  // too far from the end to be the run's
      {LogBeginLine(At(9, 7, 5, 9)) + "\r\nZiping files...\r\n/home/u/WEEKEND PHOTOS/img0.jpg", true},
  };
  Place(dir / "Data01.zip", "zip", At(9, 7, 10, 0));
  for (const auto& c : cases) {
    WriteFile(dir / "Data01.log", c.log);
    EXPECT_EQ(tNoltItem(dir / "Data01.zip", 3).Unfinished, c.unfinished) << c.log.substr(c.log.size() - 20);
  }
}

// An archive a run named whose log was deleted takes room and is counted;
// another program's archive kept in the folder is not the rotation's.
TEST(Catalogue, AnArchiveWithoutItsLogIsCountedWhenARunNamedIt) {
  TempDir dir;
  Place(dir / "Data01.zip", std::string(3000, 'z'), At(2, 8, 0, 0));
  Place(dir / "Data02.7z", std::string(2000, 's'), At(3, 8, 0, 0));
  Place(dir / "photos.zip", std::string(1000, 'p'), At(4, 8, 0, 0));
  Place(dir / "Data03.zip", std::string(500, 'z'), At(5, 8, 0, 0));
  Place(dir / "Data03.log", CompleteLog(At(5, 7, 0, 0), At(5, 8, 0, 0)), At(5, 8, 0, 0));
  TCatalogue catalogue;
  catalogue.RescanCatalogue(dir.Path());
  EXPECT_EQ(Names(catalogue), (std::vector<std::string>{"Data01.zip", "Data02.7z", "Data03.zip"}));
  EXPECT_EQ(catalogue.TotalArchiveBytes(), 5500);
}

TEST(DeleteArchiveFiles, RemovesEveryVolumeAndTheLogOfOneArchiveOnly) {
  TempDir dir;
  for (const char* name : {"Data05.zip", "Data05.zip.z01", "Data05.zip.z02", "Data05.log", "Data050.zip",
                           "Data050.log", "Data5.zip"}) {
    WriteFile(dir / name, "x");
  }
  chmod((dir / "Data05.zip.z01").c_str(), 0444);  // read-only goes too
  EXPECT_FALSE(DeleteArchiveFiles(dir / "Data05.zip"));
  for (const char* gone : {"Data05.zip", "Data05.zip.z01", "Data05.zip.z02", "Data05.log"}) {
    EXPECT_FALSE(platform::GetFileFacts(dir / gone)) << gone;
  }
  for (const char* kept : {"Data050.zip", "Data050.log", "Data5.zip"}) {
    EXPECT_TRUE(platform::FileExists(dir / kept)) << kept;
  }
}

TEST(DeleteArchiveFiles, TakesOnlyTheFilesOfTheArchive) {
  TempDir dir;
  const char* archiveFiles[] = {"Data07.zip", "Data07.z01", "DATA07.Z02", "Data07.log", "Data07.001"};
  const char* foreign[] = {"Data07.txt", "Data07.zip.bak", "Data07.z1", "Data07.zip.0123abcd.tmp", "Data07"};
  for (const char* name : archiveFiles) WriteFile(dir / name, "12");
  for (const char* name : foreign) WriteFile(dir / name, "mine");
  // A link named like a volume is none of ours: it stays, and what it leads to.
  WriteFile(dir / "elsewhere/target", "kept");
  chmod((dir / "elsewhere/target").c_str(), 0444);
  ASSERT_EQ(symlink((dir / "elsewhere/target").c_str(), (dir / "Data07.z03").c_str()), 0);

  EXPECT_EQ(ArchiveSize(dir / "Data07.zip"), 2 * 4);
  EXPECT_FALSE(DeleteArchiveFiles(dir / "Data07.zip"));
  for (const char* name : archiveFiles) EXPECT_FALSE(platform::GetFileFacts(dir / name)) << name;
  EXPECT_TRUE(platform::GetFileFacts(dir / "Data07.z03")->isLink);
  for (const char* name : foreign) EXPECT_EQ(testsupport::ReadFile(dir / name), "mine") << name;
  EXPECT_EQ(testsupport::ReadFile(dir / "elsewhere/target"), "kept");
  EXPECT_EQ(platform::GetFileFacts(dir / "elsewhere/target")->mode & 0777, 0444u);
}

// A file that stays (immutable, a disk remounted read-only) stops the
// deletion before the log: the archive stays listed, so the user and the
// rotation see it, and the failure names the file.
TEST(DeleteArchiveFiles, StopsAtAFileThatStaysAndKeepsTheLog) {
  const struct {
    const char* refused;
    std::vector<const char*> gone;
    std::vector<const char*> kept;
  } cases[] = {
      {"Data03.zip", {"Data03.z01", "Data03.z02"}, {"Data03.zip", "Data03.log"}},
      {"Data03.z02", {"Data03.z01"}, {"Data03.z02", "Data03.zip", "Data03.log"}},
      {"Data03.log", {"Data03.z01", "Data03.z02", "Data03.zip"}, {"Data03.log"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.refused);
    TempDir dir;
    for (const char* name : {"Data03.z01", "Data03.z02", "Data03.zip", "Data03.log"}) WriteFile(dir / name, "x");
    std::optional<TDeleteFailure> failure;
    {
      const testsupport::RefusedDeletion refused(dir / c.refused);
      failure = DeleteArchiveFiles(dir / "Data03.zip");
    }
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->File, dir / c.refused);
    EXPECT_EQ(failure->Reason, std::strerror(EPERM));
    for (const char* name : c.gone) EXPECT_FALSE(platform::FileExists(dir / name)) << name;
    for (const char* name : c.kept) EXPECT_TRUE(platform::FileExists(dir / name)) << name;
    TCatalogue catalogue;
    catalogue.RescanCatalogue(dir.Path());
    EXPECT_EQ(catalogue.Entries().size(), 1u);
  }
}

}  // namespace
