// Runs that are killed, that race, that meet a full disk or a file that is no
// longer a file: the last good backup survives, and nothing is lost unsaid.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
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
  archiver.Settings.SolidArchive = false;
  archiver.Settings.BlockSize = 65536;
  const ChildEnd end = RunInChild([this] {
    view.onProcessMessages = [this] {
      if (Exists("Data01.z04")) raise(SIGKILL);
    };
    Archiver().RunArchive("killed");
  });
  ASSERT_TRUE(WIFSIGNALED(end.status));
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
  // A disk of 2.5 MB: its free space is what the archive folder leaves of it.
  constexpr std::int64_t kDisk = 2500000;
  options.FreeBytes = [this](const std::string&) {
    std::int64_t used = 0;
    for (const auto& entry : std::filesystem::directory_iterator(archive)) {
      used += static_cast<std::int64_t>(entry.file_size());
    }
    return kDisk - used;
  };
  WriteFile(source + "a.bin", RandomBytes(700000, 1));
  TArchiver& archiver = Archiver();
  archiver.RunArchive("1");
  archiver.RunArchive("2");
  ASSERT_TRUE(Exists("Data02.zip"));

  // The sources double; the disk cannot take the archive: a run in a child
  // whose files cannot grow past what is free.
  WriteFile(source + "b.bin", RandomBytes(700000, 2));
  const std::int64_t freeBefore = *options.FreeBytes(archive);
  RunInChild([&] {
    const testsupport::ScopedFileSizeLimit disk(static_cast<rlim_t>(freeBefore));
    Archiver().RunArchive("3");
  });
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
