#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include "platform/InputFile.h"
#include "runs/ArchiverFixture.h"
#include "support/RandomBytes.h"

using testing::ContainsRegex;
using testing::HasSubstr;
using testing::Not;

namespace {

using testsupport::ReadFile;
using testsupport::WriteFile;

// Flips a byte of a file on the disk, past the page cache the writer filled.
void FlipByteOnDisk(const std::string& path, off_t at) {
  const int fd = open(path.c_str(), O_RDWR);
  ASSERT_GE(fd, 0);
  char byte = 0;
  ASSERT_EQ(pread(fd, &byte, 1, at), 1);
  byte ^= 0x10;
  ASSERT_EQ(pwrite(fd, &byte, 1, at), 1);
  close(fd);
}

class ArchiveTestAfterRunTest : public ArchiverFixture {
 protected:
  void TearDown() override { platform::SetReadHookForTesting({}); }

  void MakeSources() {
    WriteFile(source + "a.txt", std::string(3000, 'a'));
    WriteFile(source + "random.bin", testsupport::RandomBytes(400000, 3));
    WriteFile(source + "z.txt", "last");
  }
};

// The archive is damaged after it was written and before the test reads it:
// the test finds it on the disk, and the run ends with that error counted.
TEST_F(ArchiveTestAfterRunTest, AByteFlippedOnTheDiskBeforeTheTestIsACountedError) {
  MakeSources();
  for (const int type : {kArchiverZip, kArchiverSevenZip}) {
    SCOPED_TRACE(type);
    Remake();
    TArchiver& archiver = Archiver();
    archiver.Settings.ArchiverType = type;
    archiver.Settings.CompressionLevel = 1;
    const std::string archivePath = archive + (type == kArchiverZip ? "Data01.zip" : "Data01.7z");
    bool flipped = false;
    platform::SetReadHookForTesting([&](const std::string& path, std::uint64_t) {
      if (path == archivePath && !flipped) {
        // Inside the data of the large incompressible file, whichever engine.
        FlipByteOnDisk(path, static_cast<off_t>(std::filesystem::file_size(path) / 2));
        flipped = true;
      }
      return 0;
    });
    archiver.Start();
    archiver.RunArchive("c");
    platform::SetReadHookForTesting({});

    EXPECT_TRUE(flipped);
    const std::string log = ReadLog("Data01.log");
    EXPECT_THAT(log, ContainsRegex("random.bin - Error: [^\r\n]+\r\n"));
    EXPECT_THAT(log, ContainsRegex("Archive tested: [0-9] files passed, [1-3] failed\r\n\r\nFound [1-3] errors!"));
    EXPECT_EQ(archiver.LastRun().Outcome(), TRunOutcome::ArchivedWithErrors);
    EXPECT_TRUE(view.LastStatus().red);
    std::filesystem::remove(archivePath);
    std::filesystem::remove(archive + "Data01.log");
  }
}

// Told to end as soon as its volume set has its name (the window works
// after that, as the run reports and tests it), the run keeps the set whole:
// the last part under its name with a log that ends is the newest good
// backup, so its volumes must stay with it.
TEST_F(ArchiveTestAfterRunTest, ARunToldToEndOnceItsVolumeSetIsNamedKeepsTheSetWhole) {
  WriteFile(source + "big.bin", testsupport::RandomBytes(300000, 5));
  TArchiver& archiver = Archiver();
  archiver.Settings.SolidArchive = false;
  archiver.Settings.BlockSize = 65536;
  bool told = false;
  view.onProcessMessages = [&] {
    if (!told && std::filesystem::exists(archive + "Data01.zip")) {
      archiver.EndProgram();
      told = true;
    }
  };
  archiver.Start();
  archiver.RunArchive("c");

  ASSERT_TRUE(told);
  // No failure of the run: the program's end cuts the test short at most.
  EXPECT_THAT(ReadLog("Data01.log"), Not(HasSubstr(" - Error")));
  EXPECT_EQ(archiver.LastRun().Outcome(), TRunOutcome::NoArchive);
  ASSERT_TRUE(std::filesystem::exists(archive + "Data01.zip"));
  // 7z reads a ZIP volume set from its last part (zip -s 0 mis-joins even its own sets).
  const auto tested = testsupport::RunCommand("7z t " + testsupport::ShellQuote(archive + "Data01.zip"));
  EXPECT_EQ(tested.exitCode, 0) << tested.output;
}

// A Stop, or the program's end (SIGTERM), during the test ends the test
// alone: the archive holds every file and stays the backup the rotation
// keeps; a start-up archive told to end ends with 1.
TEST_F(ArchiveTestAfterRunTest, AStopDuringTheTestEndsTheTestAlone) {
  MakeSources();
  for (const int type : {kArchiverZip, kArchiverSevenZip}) {
    for (const bool ending : {false, true}) {
      SCOPED_TRACE(std::to_string(type) + (ending ? " told to end" : " stopped"));
      std::filesystem::remove_all(archive);
      std::filesystem::create_directory(archive);
      Remake();
      TArchiver& archiver = Archiver();
      archiver.Settings.ArchiverType = type;
      // Slowed down, the test lets the window work while it reads.
      std::atomic<bool> testing = false;
      platform::SetReadHookForTesting([&](const std::string& path, std::uint64_t) {
        if (path != archive + (type == kArchiverZip ? "Data01.zip" : "Data01.7z")) return 0;
        testing = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        return 0;
      });
      bool told = false;
      view.onProcessMessages = [&] {
        if (told || !testing) return;
        told = true;
        if (ending) {
          archiver.EndProgram();
        } else {
          archiver.Stop();
        }
      };
      archiver.Start();
      archiver.RunArchive("c");
      view.onProcessMessages = nullptr;
      platform::SetReadHookForTesting({});

      ASSERT_TRUE(told);
      const std::string log = ReadLog("Data01.log");
      EXPECT_THAT(log, HasSubstr("Archive test not finished, stopped: "));
      EXPECT_THAT(log, Not(HasSubstr("Stopped: the files after the stop")));
      EXPECT_THAT(log, HasSubstr("\r\n\r\nFound 0 errors!\r\n"));
      EXPECT_EQ(archiver.LastRun().Outcome(), ending ? TRunOutcome::NoArchive : TRunOutcome::Archived);
      EXPECT_EQ(archiver.LastRun().OutcomeText(), "В архива са добавени 3 файла; тестът на архива не е завършен.");
      ASSERT_FALSE(archiver.Catalogue().Empty());
      EXPECT_TRUE(archiver.Catalogue().Newest()->Item.IsGood());
      const auto tested = testsupport::RunCommand("7z t " + testsupport::ShellQuote(archiver.LastRun().ArchivePath()));
      EXPECT_EQ(tested.exitCode, 0) << tested.output;
    }
  }
}

TEST_F(ArchiveTestAfterRunTest, AWholeArchivePassesAndTheSettingTurnsTheTestOff) {
  MakeSources();
  for (const bool testing : {true, false}) {
    SCOPED_TRACE(testing);
    Remake();
    TArchiver& archiver = Archiver();
    archiver.Settings.TestArchiveAfterRun = testing;
    int archiveReads = 0;
    platform::SetReadHookForTesting([&](const std::string& path, std::uint64_t) {
      if (path.ends_with(".zip")) ++archiveReads;
      return 0;
    });
    archiver.Start();
    archiver.RunArchive("c");
    platform::SetReadHookForTesting({});
    const std::string log = ReadLog(testing ? "Data01.log" : "Data02.log");
    EXPECT_EQ(archiver.LastRun().Outcome(), TRunOutcome::Archived);
    if (testing) {
      EXPECT_THAT(log, HasSubstr("Archive tested: 3 files passed\r\n\r\nFound 0 errors!"));
      EXPECT_GT(archiveReads, 0);
    } else {
      EXPECT_THAT(log, Not(HasSubstr("Archive tested")));
      EXPECT_EQ(archiveReads, 0);
    }
  }
}

}  // namespace
