/*
 * Tests the folder destination of the offsite store directly: a store opened from a parsed
 * destination copies one random archive into a second folder. The tests watch the temporary and
 * final names through the per-chunk callback that CopyFile calls while it copies. Each test gets
 * its own work directory, made in the fixture's constructor, holding the archive and an empty
 * second folder. Calls return an optional TFailure whose Kind is compared, and std::nullopt means
 * success. The last test goes through CopyWaitingArchives with NOLT2_RCLONE pointed at a path
 * where nothing is, so the folder copy runs without rclone.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "offsite/OffsiteFixture.h"
#include "offsite/OffsiteStore.h"
#include "runs/OffsiteLog.h"
#include "runs/OffsiteText.h"
#include "support/RandomBytes.h"
#include "support/ScopedVariable.h"
#include "support/SmallDisk.h"
#include "support/TempDir.h"

namespace {

using offsite::TFailureKind;
using testsupport::ReadFile;

// Big enough that the first test sees the progress callback at least three times during one copy.
constexpr std::size_t kArchiveBytes = 3 * 1024 * 1024;

// True for any kind of entry, a fifo included, not only plain files.
bool Exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

// Keeps the permission, setuid, setgid and sticky bits only; a failed stat gives 0, so a missing
// file never compares equal to 0600.
unsigned ModeOf(const std::string& path) {
  struct stat facts {};
  return stat(path.c_str(), &facts) == 0 ? facts.st_mode & 07777 : 0;
}

// Sets the process umask for its scope and restores the old one. With a mask of 0 nothing is
// stripped from a new file's mode, so a 0600 seen under it was chosen by the store itself.
class TUmask {
 public:
  explicit TUmask(mode_t mask) : old_(umask(mask)) {}
  ~TUmask() { umask(old_); }

 private:
  mode_t old_;
};

class FolderStoreTest : public ::testing::Test {
 protected:
  // The archive's bytes come from seed 7, and the second folder exists before any store is opened
  // on it.
  FolderStoreTest() : archive_(work_ / "Data01.zip"), second_(work_ / "second") {
    testsupport::WriteFile(archive_, testsupport::RandomBytes(kArchiveBytes, 7));
    std::filesystem::create_directory(second_);
  }

  // Dereferences the parsed destination, so the folder given must parse; the cancel check is
  // handed to the store unchanged.
  std::unique_ptr<offsite::TOffsiteStore> Store(const std::string& folder, offsite::TCancelCheck cancel = {}) const {
    return offsite::OpenOffsiteStore(*offsite::ParseDestination(folder), std::move(cancel));
  }
  std::string There(const std::string& name) const { return second_ + "/" + name; }
  // Where the store writes a copy before it takes its final name.
  std::string Temporary(const std::string& name) const {
    return There(offsite::TOffsiteStore::TemporaryName(name));
  }

  testsupport::TempDir work_;
  std::string archive_;
  std::string second_;
};

// The callback runs while the copy is still under way: at that moment the final name must not
// exist yet and the temporary file must already be 0600.
TEST_F(FolderStoreTest, ACopyIsTheOwnersAloneAndUnderItsFinalNameOnlyOnceWhole) {
  const TUmask open(0);
  int looks = 0;
  const auto copied = Store(second_)->CopyFile(archive_, "Data01.zip", [&](std::int64_t) {
    ++looks;
    EXPECT_FALSE(Exists(There("Data01.zip")));
    EXPECT_EQ(ModeOf(Temporary("Data01.zip")), 0600u);
  });

  EXPECT_EQ(copied, std::nullopt);
  EXPECT_GE(looks, 3);
  EXPECT_EQ(ReadFile(There("Data01.zip")), ReadFile(archive_));
  EXPECT_EQ(ModeOf(There("Data01.zip")), 0600u);
  EXPECT_FALSE(Exists(Temporary("Data01.zip")));

  // Small files go through the same rule: written at 0600 and read back as written.
  ASSERT_EQ(Store(second_)->WriteSmallFile(".nolt2-copies", "record\n"), std::nullopt);
  EXPECT_EQ(ModeOf(There(".nolt2-copies")), 0600u);
  offsite::TFailure failure;
  EXPECT_EQ(Store(second_)->ReadSmallFile(".nolt2-copies", failure), "record\n");
}

// Another user of a shared folder can put anything under the record's name.
TEST_F(FolderStoreTest, ARecordThatIsNoPlainFileIsRefusedWithoutWaiting) {
  // A fifo with no writer would block a plain open or read; the store must answer with
  // FolderFailed instead.
  ASSERT_EQ(mkfifo(There(".nolt2-copies").c_str(), 0600), 0);
  offsite::TFailure failure;
  EXPECT_EQ(Store(second_)->ReadSmallFile(".nolt2-copies", failure), std::nullopt);
  EXPECT_EQ(failure.Kind, TFailureKind::FolderFailed);
}

// One byte at offset 10 is overwritten after the first chunk, so the store's check after copying
// must catch it, and remove both names.
TEST_F(FolderStoreTest, ACopyDamagedThereIsRefusedAndLeavesNoFile) {
  bool damaged = false;
  const auto copied = Store(second_)->CopyFile(archive_, "Data01.zip", [&](std::int64_t) {
    // Only the first call damages the file; later chunks leave it alone.
    if (damaged) return;
    // What a failing disk or share would do to bytes already written.
    const int fd = open(Temporary("Data01.zip").c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(pwrite(fd, "?", 1, 10), 1);
    close(fd);
    damaged = true;
  });

  ASSERT_TRUE(copied.has_value());
  EXPECT_EQ(copied->Kind, TFailureKind::NotVerified);
  EXPECT_FALSE(Exists(There("Data01.zip")));
  EXPECT_FALSE(Exists(Temporary("Data01.zip")));
}

TEST_F(FolderStoreTest, AStopEndsTheCopyAtOnceAndLeavesNoFile) {
  int chunks = 0;
  // The cancel check turns true once one chunk has been reported, so exactly one chunk may be seen
  // before the store answers Stopped.
  const auto copied = Store(second_, [&] { return chunks > 0; })->CopyFile(archive_, "Data01.zip", [&](std::int64_t) {
    ++chunks;
  });

  ASSERT_TRUE(copied.has_value());
  EXPECT_EQ(chunks, 1);
  EXPECT_EQ(copied->Kind, TFailureKind::Stopped);
  EXPECT_FALSE(Exists(There("Data01.zip")));
  EXPECT_FALSE(Exists(Temporary("Data01.zip")));
}

TEST_F(FolderStoreTest, AFolderThatRefusesIsSaidAsTheUserMustActOnIt) {
  // An unmounted disk: its folder is not made and filled in its place.
  const std::string missing = work_ / "unmounted";
  EXPECT_EQ(Store(missing)->Probe()->Kind, TFailureKind::FolderMissing);
  EXPECT_EQ(Store(missing)->CopyFile(archive_, "Data01.zip")->Kind, TFailureKind::FolderMissing);
  EXPECT_FALSE(Exists(missing));

  const std::string small = work_ / "small";
  std::filesystem::create_directory(small);
  // A 1 MiB disk against a 3 MiB archive; the test skips where mounting is not possible.
  const testsupport::SmallDisk disk(small, 1024 * 1024);
  if (!disk.Ready()) GTEST_SKIP() << "no small disk can be mounted here";
  // Too small for the archive: said before the bytes are moved, nothing left.
  const auto full = Store(small)->CopyFile(archive_, "Data01.zip");
  ASSERT_TRUE(full.has_value());
  EXPECT_EQ(full->Kind, TFailureKind::NoSpace);
  EXPECT_TRUE(std::filesystem::is_empty(small));

  // The same disk made read-only, so probe, copy and small writes must each report ReadOnly.
  ASSERT_EQ(mount(nullptr, small.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0);
  EXPECT_EQ(Store(small)->Probe()->Kind, TFailureKind::ReadOnly);
  EXPECT_EQ(Store(small)->CopyFile(archive_, "Data01.zip")->Kind, TFailureKind::ReadOnly);
  EXPECT_EQ(Store(small)->WriteSmallFile(".nolt2-copies", "record\n")->Kind, TFailureKind::ReadOnly);
}

// The whole copy run through the folder destination alone, with rclone unreachable.
TEST(FolderCopyTest, AFolderIsTestedAndCopiedWhereRcloneIsMissing) {
  TOffsiteFolder folder;
  folder.AddArchive(1, 1000);
  const std::string second = folder.Folder("second");
  std::filesystem::create_directory(second);
  const testsupport::ScopedVariable noRclone("NOLT2_RCLONE", folder.Folder("no-rclone-here"));

  // A passing destination test returns no failure text.
  EXPECT_EQ(offsite::TestDestination(second, BuiltInOffsiteText(), {}), std::nullopt);
  const auto outcome = folder.Copy(second);

  EXPECT_EQ(outcome.Failure, std::nullopt);
  EXPECT_EQ(outcome.Copied, 1);
  EXPECT_EQ(ReadFile(second + "/Data01.zip"), ReadFile(folder.ArchiveFolder() + "Data01.zip"));
  EXPECT_TRUE(Exists(second + "/Data01.log"));
  // The archive's log must record the copy for this destination.
  EXPECT_TRUE(ReadOffsiteRecord(folder.LogOf(1), second, true).Copied);
}

}  // namespace
