// Runs that are killed, that race, that meet a full disk or a file that is no
// longer a file: the last good backup survives, and nothing is lost unsaid.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "platform/FileFacts.h"
#include "platform/InputFile.h"
#include "runs/ArchiverFixture.h"
#include "runs/RunLog.h"
#include "support/RandomBytes.h"
#include "support/ScopedFileSizeLimit.h"
#include "support/SmallDisk.h"

namespace {

using testsupport::RandomBytes;
using testsupport::ReadFile;
using testsupport::RunCommand;
using testsupport::ShellQuote;
using testsupport::WriteFile;

// How a child process ended.
struct ChildEnd {
  bool killedByUs = false;  // still running at the limit
  int status = 0;
};

// Runs body in a child process, which ends with _exit(0) after it; a child
// still running at the limit is killed, so a run that hangs fails the test
// instead of stopping it.
ChildEnd RunInChild(const std::function<void()>& body, std::chrono::seconds limit = std::chrono::seconds(60)) {
  const pid_t child = fork();
  if (child == 0) {
    body();
    _exit(0);
  }
  ChildEnd end;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (waitpid(child, &end.status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      end.killedByUs = true;
      kill(child, SIGKILL);
      waitpid(child, &end.status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return end;
}

class LastGoodBackupTest : public ArchiverFixture {
 protected:
  bool Exists(const std::string& name) const { return platform::GetFileFacts(archive + name).has_value(); }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(archive)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }
  // A rotation that would delete every archive it may.
  void AllowNoRoom() {
    Archiver().Settings.SpaceAllowanceMB = 1;
    Archiver().Settings.GrowthUnit = kGrowthMB;
    Archiver().Settings.GrowthValue = 10;
  }
  // The free space of a disk of the size given that holds only the archive folder.
  void DiskOf(std::int64_t bytes) {
    options.FreeBytes = [this, bytes](const std::string&) {
      std::int64_t used = 0;
      for (const auto& entry : std::filesystem::directory_iterator(archive)) {
        used += static_cast<std::int64_t>(entry.file_size());
      }
      return bytes - used;
    };
  }
  // A run in a child whose files cannot grow past the free space, as on a full disk.
  void RunOnTheDisk(const std::string& comment) {
    const std::int64_t freeBytes = *options.FreeBytes(archive);
    RunInChild([&] {
      const testsupport::ScopedFileSizeLimit disk(static_cast<rlim_t>(freeBytes));
      Archiver().RunArchive(comment);
    });
  }
  // A volume run in a child that is killed once the volume named is there.
  void RunVolumesKilledAt(const std::string& volume) {
    Archiver().Settings.SolidArchive = false;
    Archiver().Settings.BlockSize = 65536;
    const ChildEnd end = RunInChild([this, &volume] {
      view.onProcessMessages = [this, &volume] {
        if (Exists(volume)) raise(SIGKILL);
      };
      Archiver().RunArchive("killed");
    });
    ASSERT_TRUE(WIFSIGNALED(end.status));
  }
  // Runs in a child that is killed as soon as the engine is at work.
  void RunKilledWhilePacking() {
    const ChildEnd end = RunInChild([this] {
      view.onProcessMessages = [this] {
        if (view.commands[ArchiverCommand::Stop]) raise(SIGKILL);
      };
      Archiver().RunArchive("killed");
    });
    ASSERT_TRUE(WIFSIGNALED(end.status) && WTERMSIG(end.status) == SIGKILL);
  }
};

TEST_F(LastGoodBackupTest, AKilledSevenZipRunLeavesNoArchiveUnderItsNameAndTheGoodOneSurvives) {
  for (int i = 0; i < 3; ++i) WriteFile(source + std::to_string(i) + ".bin", RandomBytes(1 << 20, i));
  Archiver().Settings.ArchiverType = kArchiverSevenZip;
  Archiver().RunArchive("good");
  ASSERT_EQ(Archiver().LastRun().Outcome(), TRunOutcome::Archived);
  const std::string good = ReadFile(archive + "Data01.7z");

  // Two runs killed one after the other, each with a rotation that would take
  // every archive it may: a partial archive is never the one it keeps.
  AllowNoRoom();
  for (int kill = 0; kill < 2; ++kill) {
    RunKilledWhilePacking();
    EXPECT_FALSE(Exists("Data02.7z")) << kill;
    EXPECT_FALSE(Exists("Data03.7z")) << kill;
    EXPECT_EQ(ReadFile(archive + "Data01.7z"), good) << kill;
  }
  // The next run removes what the killed ones left of their archives.
  Remake();
  Archiver().Settings.ArchiverType = kArchiverSevenZip;
  AllowNoRoom();
  Archiver().RunArchive("next");
  EXPECT_EQ(Archiver().LastRun().Outcome(), TRunOutcome::Archived);
  for (const auto& name : Names()) EXPECT_FALSE(name.ends_with(".tmp")) << name;
  EXPECT_EQ(RunCommand("7z t " + ShellQuote(archive + Archiver().LastRun().ArchivePath().substr(archive.size()))).exitCode, 0);
}

// Runs within one two-second slot, numbers used again: the archive the run
// before made is never the one deleted.
TEST_F(LastGoodBackupTest, QuickRunsNeverDeleteTheArchiveTheRunBeforeMade) {
  WriteFile(source + "a.bin", RandomBytes(300000, 1));
  TArchiver& archiver = Archiver();
  archiver.Settings.SpaceAllowanceMB = 1;  // room for three archives of 300 kB
  archiver.Settings.GrowthUnit = kGrowthBytes;
  archiver.Settings.GrowthValue = 0;
  std::string previous;
  for (int run = 0; run < 12; ++run) {
    archiver.RunArchive("quick");
    ASSERT_EQ(archiver.LastRun().Outcome(), TRunOutcome::Archived) << run;
    if (!previous.empty()) {
      EXPECT_TRUE(platform::FileExists(previous)) << "run " << run << " deleted " << previous;
    }
    previous = archiver.LastRun().ArchivePath();
    ASSERT_EQ(archiver.Catalogue().Newest()->Item.FileName, previous) << run;
  }
}

TEST_F(LastGoodBackupTest, TheRotationKeepsTheNewestGoodArchiveAndOrdersByFullTimes) {
  constexpr std::int64_t kSecond = 1000000000;
  const std::int64_t slot = (std::int64_t{1772000000} / 2) * 2 * kSecond;  // the start of a two-second slot
  struct Placed {
    const char* name;
    std::int64_t written;
    bool finished;
  };
  struct Case {
    const char* title;
    std::vector<Placed> placed;
    const char* kept;
  };
  const Case cases[] = {
      // A new Data01 after an older Data02 in the same slot.
      {"reused number", {{"Data02.zip", slot + kSecond / 2, true}, {"Data01.zip", slot + 3 * kSecond / 2, true}},
       "Data01.zip"},
      // A partial archive of a killed run is never the newest good one.
      {"unfinished newest", {{"Data01.zip", slot - 10 * kSecond, true}, {"Data02.7z", slot, false}}, "Data01.zip"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    std::filesystem::remove_all(archive);
    mkdir(archive.c_str(), 0700);
    for (const auto& p : c.placed) {
      const std::string path = archive + p.name;
      WriteFile(path, RandomBytes(100000, 1));
      const std::string log = platform::ChangeExtension(path, ".log");
      WriteFile(log, LogBeginLine(now) + "\r\n" + (p.finished ? "\r\nFound 0 errors!\r\n" + LogEndLine(now) + "\r\n" : ""));
      platform::SetLastWriteNanos(log, p.written);
      platform::SetLastWriteNanos(path, p.written);
    }
    Remake();
    AllowNoRoom();
    Archiver().RescanCatalogue();
    const TSpaceNeeds needs = ComputeSpaceNeeds(Archiver().Catalogue(), Archiver().Settings, options.FreeBytes);
    ASSERT_EQ(needs.ToDelete.size(), c.placed.size() - 1);
    for (const auto& deleted : needs.ToDelete) EXPECT_NE(platform::FileNamePart(deleted), c.kept);
  }
}

// A run the user stopped part-way ends its log, yet its archive lacks files:
// the rotation keeps the whole archive before it, not the partial one.
TEST_F(LastGoodBackupTest, AnArchiveStoppedPartWayIsNeverTheOneKept) {
  const char* names[] = {"a", "b", "c", "d", "e", "f"};
  for (unsigned i = 0; i < 6; ++i) WriteFile(source + names[i] + ".bin", RandomBytes(200000, i));
  TArchiver& archiver = Archiver();
  archiver.RunArchive("whole");
  ASSERT_EQ(archiver.LastRun().Outcome(), TRunOutcome::Archived);
  view.onProcessMessages = [&] {
    if (!view.statuses.empty() && view.statuses.back().text.ends_with("(c.bin)")) archiver.Stop();
  };
  archiver.RunArchive("stopped");
  view.onProcessMessages = nullptr;
  ASSERT_TRUE(Exists("Data02.zip"));
  ASSERT_NE(ReadFile(archive + "Data02.log").find("Skipping: the run was stopped"), std::string::npos);

  AllowNoRoom();
  archiver.RescanCatalogue();
  const TSpaceNeeds needs = ComputeSpaceNeeds(archiver.Catalogue(), archiver.Settings, options.FreeBytes);
  ASSERT_EQ(needs.ToDelete.size(), 1u);
  EXPECT_EQ(platform::FileNamePart(needs.ToDelete.front()), "Data02.zip");
}

TEST_F(LastGoodBackupTest, AKilledVolumeRunsVolumesAreCountedThenRemoved) {
  WriteFile(source + "a.bin", RandomBytes(400000, 1));
  TArchiver& archiver = Archiver();
  RunVolumesKilledAt("Data01.z04");
  ASSERT_TRUE(Exists("Data01.z03"));
  std::int64_t left = 0;
  for (const auto& name : Names()) left += static_cast<std::int64_t>(std::filesystem::file_size(archive + name));
  archiver.RescanCatalogue();
  EXPECT_EQ(archiver.Catalogue().TotalArchiveBytes(), left);

  // The volumes of a set that was finished but could not take its last name stay.
  WriteFile(archive + "Data07.z01", "complete set");
  WriteFile(archive + "Data07.log", LogBeginLine(now) + "\r\n\r\nFound 1 errors!\r\n" + LogEndLine(now) + "\r\n");
  archiver.Settings.SolidArchive = true;
  archiver.RunArchive("next");
  for (const auto& name : Names()) EXPECT_FALSE(name.starts_with("Data01.z")) << name;
  EXPECT_EQ(ReadFile(archive + "Data07.z01"), "complete set");
  EXPECT_TRUE(Exists("Data01.log"));
}

TEST_F(LastGoodBackupTest, AfterTheSourcesGrowTheRotationMakesRoomAgain) {
  DiskOf(2500000);
  WriteFile(source + "a.bin", RandomBytes(700000, 1));
  TArchiver& archiver = Archiver();
  archiver.RunArchive("1");
  archiver.RunArchive("2");
  ASSERT_TRUE(Exists("Data02.zip"));

  // The sources double; the disk cannot take the archive: a run in a child
  // whose files cannot grow past what is free.
  WriteFile(source + "b.bin", RandomBytes(700000, 2));
  const std::int64_t freeBefore = *options.FreeBytes(archive);
  RunOnTheDisk("3");
  ASSERT_FALSE(Exists("Data03.zip"));
  ASSERT_NE(ReadFile(archive + "Data03.log").find("Not enough room"), std::string::npos);

  // The next run makes room for what that one needed; the newest good archive stays.
  archiver.RescanCatalogue();
  const TSpaceNeeds needs = ComputeSpaceNeeds(archiver.Catalogue(), archiver.Settings, options.FreeBytes);
  EXPECT_EQ(needs.ToDelete, std::vector<std::string>{archive + "Data01.zip"});
  EXPECT_TRUE(needs.Sufficient);
  const std::int64_t freeAfterRotation = freeBefore + static_cast<std::int64_t>(std::filesystem::file_size(archive + "Data01.zip") +
                                                                         std::filesystem::file_size(archive + "Data01.log"));
  RunInChild([&] {
    const testsupport::ScopedFileSizeLimit disk(static_cast<rlim_t>(freeAfterRotation));
    Archiver().RunArchive("4");
  });
  EXPECT_NE(ReadFile(archive + "Data01.log").find("Found 0 errors!"), std::string::npos) << ReadFile(archive + "Data01.log");
  EXPECT_EQ(RunCommand("unzip -tq " + ShellQuote(archive + "Data01.zip")).exitCode, 0);
  EXPECT_TRUE(Exists("Data02.zip"));
}

// Runs stand in the order their logs' start gives: a folder copied in name
// order, or a run made under a clock a year ahead, never makes the rotation
// take the archive the run before made.
TEST_F(LastGoodBackupTest, TheArchiveTheRunBeforeMadeSurvivesWhateverTheFileTimes) {
  WriteFile(source + "a.bin", RandomBytes(450000, 1));
  const TDateTime firstDay = now;
  const struct {
    const char* title;
    int runAheadOfItsTime;  // this run's clock was a year ahead; 0: none
    bool timesReversed;     // copied with plain cp, in name order
  } cases[] = {{"copied in name order", 0, true}, {"clock a year ahead once", 3, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    std::filesystem::remove_all(archive);
    mkdir(archive.c_str(), 0700);
    Remake();
    for (int run = 1; run <= 5; ++run) {
      now = firstDay + run + (run == c.runAheadOfItsTime ? 365 : 0);
      Archiver().RunArchive("run");
      ASSERT_EQ(Archiver().LastRun().Outcome(), TRunOutcome::Archived);
      const std::string base = archive + "Data0" + std::to_string(run);
      const TDateTime written = c.timesReversed ? firstDay - run : now;
      if (c.timesReversed || run == c.runAheadOfItsTime) {
        platform::SetLastWriteTime(base + ".zip", written);
        platform::SetLastWriteTime(base + ".log", written);
      }
    }
    // Room for one of the five beside the new one.
    Archiver().Settings.SpaceAllowanceMB = 1;
    Archiver().Settings.GrowthUnit = kGrowthBytes;
    Archiver().Settings.GrowthValue = 0;
    now = firstDay + 6;
    Archiver().RunArchive("next");
    ASSERT_EQ(Archiver().LastRun().Outcome(), TRunOutcome::Archived);
    EXPECT_TRUE(Exists("Data05.zip"));
    EXPECT_EQ(Archiver().Catalogue().Newest()->Item.FileName, Archiver().LastRun().ArchivePath());
  }
}

// A note added to the newest log, or stray bytes, leave its archive the
// backup the rotation keeps.
TEST_F(LastGoodBackupTest, ANoteAddedToTheNewestLogKeepsItsArchiveProtected) {
  WriteFile(source + "a.bin", RandomBytes(200000, 1));
  for (const std::string added : {"checked 14.12 - ok\r\n", "\x01\x02 stray"}) {
    SCOPED_TRACE(added);
    std::filesystem::remove_all(archive);
    mkdir(archive.c_str(), 0700);
    Remake();
    Archiver().RunArchive("1");
    Archiver().RunArchive("2");
    ASSERT_TRUE(Exists("Data02.zip"));
    std::ofstream(archive + "Data02.log", std::ios::app | std::ios::binary) << added;
    AllowNoRoom();
    Archiver().RunArchive("3");
    EXPECT_TRUE(Exists("Data02.zip"));
    // The older one made way, and its number was used again.
    EXPECT_EQ(Archiver().LastRun().ArchivePath(), archive + "Data01.zip");
  }
}

// A huge file added for one run, which failed for lack of room, and removed
// again: the next run makes room for the sources as they are now.
TEST_F(LastGoodBackupTest, AFileAddedForOneFailedRunCostsNoArchiveAfterItIsGone) {
  DiskOf(3000000);
  WriteFile(source + "a.bin", RandomBytes(200000, 1));
  for (int run = 0; run < 6; ++run) Archiver().RunArchive("daily");
  ASSERT_TRUE(Exists("Data06.zip"));
  WriteFile(source + "huge.bin", RandomBytes(2500000, 2));
  RunOnTheDisk("huge");
  ASSERT_FALSE(Exists("Data07.zip"));
  ASSERT_NE(ReadFile(archive + "Data07.log").find("Space needed: "), std::string::npos);
  std::remove((source + "huge.bin").c_str());

  RunOnTheDisk("after");
  for (int run = 1; run <= 6; ++run) EXPECT_TRUE(Exists("Data0" + std::to_string(run) + ".zip")) << run;
  EXPECT_TRUE(Exists("Data08.zip"));
}

// When even deleting every archive it may cannot make the room, the run
// deletes none: it fails with the reason, and costs no backup.
TEST_F(LastGoodBackupTest, NothingIsDeletedWhenDeletingCannotMakeTheRoom) {
  DiskOf(1500000);
  WriteFile(source + "a.bin", RandomBytes(200000, 1));
  for (int run = 0; run < 3; ++run) Archiver().RunArchive("daily");
  WriteFile(source + "huge.bin", RandomBytes(2500000, 2));
  RunOnTheDisk("too big");
  ASSERT_NE(ReadFile(archive + "Data04.log").find("Space needed: "), std::string::npos);
  // Knowing now what it needs, the next run finds no deletion can make it.
  RunOnTheDisk("too big again");
  for (const char* name : {"Data01.zip", "Data02.zip", "Data03.zip"}) EXPECT_TRUE(Exists(name)) << name;
  ASSERT_TRUE(Exists("Data05.log"));
  EXPECT_NE(ReadFile(archive + "Data05.log").find("Not enough room"), std::string::npos);
}

// Archives whose logs were deleted take room: they are counted and rotated,
// oldest first, and none is kept as the newest backup.
TEST_F(LastGoodBackupTest, ArchivesWhoseLogsWereDeletedAreCountedAndRotated) {
  for (int i = 1; i <= 3; ++i) {
    const std::string name = "Data0" + std::to_string(i) + ".zip";
    PlaceArchive(name, now - 4 + i, RandomBytes(3 << 20, i));
    std::remove((archive + "Data0" + std::to_string(i) + ".log").c_str());
  }
  WriteFile(source + "a.txt", "a");
  Archiver().Settings.SpaceAllowanceMB = 7;
  Archiver().Settings.GrowthUnit = kGrowthBytes;
  Archiver().Settings.GrowthValue = 0;
  Archiver().RescanCatalogue();
  EXPECT_EQ(Archiver().Catalogue().TotalArchiveBytes(), 3 * (3 << 20));
  Archiver().RunArchive("c");
  ASSERT_EQ(Archiver().LastRun().Outcome(), TRunOutcome::Archived);
  EXPECT_EQ(Archiver().LastRun().ArchivePath(), archive + "Data01.zip");  // its number was free again
  EXPECT_FALSE(Exists("Data02.zip"));
  EXPECT_TRUE(Exists("Data03.zip"));
}

// A killed 7z run whose archive was whole leaves its log up to the kill.
TEST_F(LastGoodBackupTest, AKilledSevenZipRunLeavesItsLogUpToTheKill) {
  WriteFile(source + "a.txt", RandomBytes(300000, 1));
  WriteFile(source + "b.txt", RandomBytes(300000, 2));
  Archiver().Settings.ArchiverType = kArchiverSevenZip;
  const ChildEnd end = RunInChild([this] {
    // Killed as it reads back the archive it named.
    platform::SetReadHookForTesting([this](const std::string& path, std::uint64_t) {
      if (path == archive + "Data01.7z") raise(SIGKILL);
      return 0;
    });
    Archiver().RunArchive("killed");
  });
  ASSERT_TRUE(WIFSIGNALED(end.status));
  ASSERT_TRUE(Exists("Data01.7z"));
  const std::string log = ReadFile(archive + "Data01.log");
  EXPECT_TRUE(log.starts_with(LogBeginLine(now) + "\r\nZiping files...\r\n")) << log;
  EXPECT_NE(log.find("a.txt\r\n"), std::string::npos) << log;
  EXPECT_NE(log.find("b.txt\r\n"), std::string::npos) << log;
}

// A volume run killed while it packs a file whose path holds "END " is no
// finished run: its volumes go.
TEST_F(LastGoodBackupTest, AKilledVolumeRunIsKnownWhateverItsLastFileIsNamed) {
  const std::string photos = dir / "WEEKEND PHOTOS/";
  mkdir(photos.c_str(), 0700);
  WriteFile(photos + "img0.jpg", RandomBytes(400000, 1));
  TArchiver& archiver = Archiver();
  archiver.Sources = {photos + "*.*"};
  RunVolumesKilledAt("Data01.z03");
  ASSERT_TRUE(ReadFile(archive + "Data01.log").ends_with(photos + "img0.jpg"));
  archiver.Settings.SolidArchive = true;
  archiver.RunArchive("next");
  for (const auto& name : Names()) EXPECT_FALSE(name.starts_with("Data01.z")) << name;
}

TEST_F(LastGoodBackupTest, ASourceReplacedByAFifoIsNotFoundAndTheRunGoesOn) {
  WriteFile(source + "a.txt", "first");
  WriteFile(source + "b.txt", "becomes a FIFO");
  WriteFile(source + "c.txt", "third");
  for (const int type : {kArchiverZip, kArchiverSevenZip}) {
    SCOPED_TRACE(type);
    const ChildEnd end = RunInChild(
        [&] {
          // Swapped right before the engine opens it, long after the collection.
          platform::SetOpenFailureForTesting([&](const std::string& path) {
            if (path == source + "b.txt" && platform::GetFileFacts(path)->isRegularFile) {
              std::remove(path.c_str());
              mkfifo(path.c_str(), 0600);
            }
            return false;
          });
          Archiver().Settings.ArchiverType = type;
          Archiver().RunArchive("fifo");
        },
        std::chrono::seconds(30));
    std::remove((source + "b.txt").c_str());
    WriteFile(source + "b.txt", "becomes a FIFO");
    ASSERT_FALSE(end.killedByUs) << "the run waited for a writer of the FIFO";
    const std::string log = ReadLog("Data01.log");
    EXPECT_NE(log.find(source + "b.txt - Not found\r\n"), std::string::npos) << log;
    EXPECT_NE(log.find("Found 1 errors!"), std::string::npos) << log;
    const std::string name = type == kArchiverZip ? "Data01.zip" : "Data01.7z";
    EXPECT_EQ(RunCommand("7z t " + ShellQuote(archive + name)).exitCode, 0);
    std::filesystem::remove_all(archive);
    mkdir(archive.c_str(), 0700);
  }
}

TEST_F(LastGoodBackupTest, ARunOnAFullDiskKeepsItsWholeLog) {
  const testsupport::SmallDisk disk(archive, 1 << 20);
  if (!disk.Ready()) GTEST_SKIP() << "a memory disk cannot be mounted here";
  for (int i = 0; i < 3; ++i) WriteFile(source + std::to_string(i) + ".bin", RandomBytes(1 << 20, i));
  for (const int type : {kArchiverSevenZip, kArchiverZip}) {
    SCOPED_TRACE(type);
    Remake();
    Archiver().Settings.ArchiverType = type;
    Archiver().RunArchive("full");
    const std::string log = ReadLog(platform::FileNamePart(Archiver().LastRun().LogPath()));
    // After the files' lines, the error, the room needed, the errors line and the end.
    const std::regex end(source + "0\\.bin(.|\r\n)*\r\n" + archive + "Data0[12]\\.(zip|7z) - Error: [^\r\n]+\r\n"
                         "Space needed: [0-9]+ bytes\r\n\r\nFound [12] errors!\r\n" + LogEndLine(now) + "\r\n$");
    EXPECT_TRUE(std::regex_search(log, end)) << log;
    for (const auto& name : Names()) EXPECT_TRUE(name.ends_with(".log")) << name;
  }
}

TEST(RunLogOnAFullDisk, KeepsRoomForItsEndAndWritesWhatWasRefusedOnceThereIsRoom) {
  testsupport::TempDir dir;
  const testsupport::SmallDisk disk(dir.Path(), 1 << 20);
  if (!disk.Ready()) GTEST_SKIP() << "a memory disk cannot be mounted here";
  const std::string filler = dir / "archive being written";
  TRunLog log;
  ASSERT_TRUE(log.Create(dir / "Data01.log"));
  log.WriteLine("BEGIN");
  log.Flush();
  disk.Fill(filler);
  // The closing lines of a run whose archive took the last byte.
  log.WriteLine("Found 0 errors!");
  log.WriteLine("END");
  EXPECT_TRUE(log.Close());
  EXPECT_EQ(ReadFile(dir / "Data01.log"), "BEGIN\r\nFound 0 errors!\r\nEND\r\n");

  // More than the reserve, refused while the disk is full, lands once the
  // partial archive is gone.
  std::remove((dir / "Data01.log").c_str());
  ASSERT_TRUE(log.Create(dir / "Data02.log"));
  disk.Fill(filler);
  const std::string line(100, 'x');
  for (int i = 0; i < 400; ++i) log.WriteLine(line);
  EXPECT_FALSE(log.Flush());
  std::remove(filler.c_str());
  log.WriteLine("END");
  EXPECT_TRUE(log.Close());
  EXPECT_EQ(ReadFile(dir / "Data02.log").size(), 400 * 102 + 5u);

  // A disk that never makes room: the log says it is not whole, and why.
  ASSERT_TRUE(log.Create(dir / "Data03.log"));
  disk.Fill(filler);
  for (int i = 0; i < 400; ++i) log.WriteLine(line);
  EXPECT_FALSE(log.Close());
  EXPECT_EQ(log.Error(), "No space left on device");
}

// A link planted under the name of the next log is refused, never truncated through.
TEST(RunLogUnderAPlantedLink, IsRefusedAndWhatItLeadsToStays) {
  testsupport::TempDir dir;
  WriteFile(dir / "precious", "the user's");
  ASSERT_EQ(symlink((dir / "precious").c_str(), (dir / "Data02.log").c_str()), 0);
  TRunLog log;
  EXPECT_FALSE(log.Create(dir / "Data02.log"));
  EXPECT_FALSE(log.Error().empty());
  EXPECT_EQ(ReadFile(dir / "precious"), "the user's");
}

TEST_F(LastGoodBackupTest, ALinkNamedLikeAnArchiveIsNoneOfOurs) {
  WriteFile(dir / "elsewhere/Data09.zip", "the user's");
  ASSERT_EQ(symlink((dir / "elsewhere/Data09.zip").c_str(), (archive + "Data09.zip").c_str()), 0);
  PlaceArchive("Data09.log", now - 10);
  PlaceArchive("Data01.zip", now - 1);  // the newest good archive, which the rotation keeps
  WriteFile(source + "a.txt", "a");
  AllowNoRoom();
  Archiver().RunArchive("c");
  EXPECT_TRUE(platform::GetFileFacts(archive + "Data09.zip")->isLink);
  EXPECT_EQ(ReadFile(dir / "elsewhere/Data09.zip"), "the user's");
  for (const auto& entry : Archiver().Catalogue().Entries()) EXPECT_NE(entry.Item.Name, "Data09.zip");
}

TEST_F(LastGoodBackupTest, AnArchiveThatCannotTakeItsNameIsKeptWhereTheMessageSays) {
  // Big enough for the run to let the window work while it writes, also on a busy machine.
  WriteFile(source + "a.txt", RandomBytes(4 << 20));
  for (const int type : {kArchiverZip, kArchiverSevenZip}) {
    SCOPED_TRACE(type);
    const std::string name = type == kArchiverZip ? "Data01.zip" : "Data01.7z";
    // Another program takes the name while the archive is written under its temporary one.
    view.onProcessMessages = [&] {
      if (!Exists(name) && view.commands[ArchiverCommand::Stop]) WriteFile(archive + name, "not ours");
    };
    Archiver().Settings.ArchiverType = type;
    Archiver().RunArchive("taken");
    view.onProcessMessages = nullptr;
    EXPECT_EQ(ReadFile(archive + name), "not ours");
    const std::string log = ReadLog("Data01.log");
    const auto kept = log.find("; it is kept as ");
    ASSERT_NE(kept, std::string::npos) << log;
    const std::string keptPath = log.substr(kept + 16, log.find("\r\n", kept) - kept - 16);
    // The next run leaves it alone.
    Archiver().RunArchive("next");
    EXPECT_EQ(RunCommand("7z t " + ShellQuote(keptPath)).exitCode, 0) << keptPath;
    std::filesystem::remove_all(archive);
    mkdir(archive.c_str(), 0700);
  }
}

}  // namespace
