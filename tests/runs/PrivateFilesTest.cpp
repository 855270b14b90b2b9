/*
 * Checks that each finished run leaves its archive, its volumes and its log readable and writable
 * by the owner alone, under a umask that would otherwise grant others read access. A parameterised
 * test covers a solid ZIP, a split ZIP and a 7-Zip archive, and compares the mode bits of every
 * file in the archive folder against a full expected set. A second test checks that rewriting an
 * archive to store a comment keeps whatever mode the archive had. The fixture sets the archive
 * folder to 0755 before each test and checks afterwards that no run changed it.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <map>
#include <string>

#include "platform/FileSearch.h"
#include "runs/ArchiverFixture.h"
#include "support/RandomBytes.h"
#include "support/ScopedUmask.h"

namespace {

using testsupport::PermissionsOf;

// Every file in the archive folder with its permission bits.
std::map<std::string, mode_t> ModesIn(const std::string& folder) {
  // Only regular files are recorded, so any subfolder is ignored. Keying by name makes the
  // comparison independent of listing order, and a file that is present but not expected makes the
  // maps differ.
  std::map<std::string, mode_t> modes;
  for (const auto& entry : platform::ListFolder(folder)) {
    if (entry.kind == platform::EntryKind::File) modes[entry.name] = PermissionsOf((folder + entry.name).c_str());
  }
  return modes;
}

// The expected map lists every file the run must leave, so an extra or missing volume fails the
// test just as a wrong mode does.
struct RunCase {
  const char* what;
  int archiverType;
  bool solid;
  std::map<std::string, mode_t> expected;
};
// Gives the parameter its short label in test output instead of a byte dump of the struct.
void PrintTo(const RunCase& c, std::ostream* out) { *out << c.what; }

class PrivateFilesTest : public ArchiverFixture, public testing::WithParamInterface<RunCase> {
 protected:
  // The user's own choice for the folder, which no run may change.
  void SetUp() override { ASSERT_EQ(::chmod(archive.c_str(), 0755), 0); }
  void TearDown() override { EXPECT_EQ(PermissionsOf(archive.c_str()), 0755); }

  // Under umask 022 a plain create with 0666 gives 0644, so a result of 0600 shows the run narrows
  // the mode itself.
  const testsupport::ScopedUmask usualUmask{022};
};

TEST_P(PrivateFilesTest, ArchivesVolumesAndLogsAreTheOwnersAlone) {
  const RunCase& c = GetParam();
  testsupport::WriteFile(source + "big.bin", testsupport::RandomBytes(150000));
  TArchiver& archiver = Archiver();
  archiver.Settings.ArchiverType = c.archiverType;
  archiver.Settings.SolidArchive = c.solid;
  // Random bytes barely compress, so 150000 bytes fill more than two blocks of 65536 (131072). The
  // split ZIP case therefore expects three pieces: .z01, .z02 and .zip.
  archiver.Settings.BlockSize = 65536;
  archiver.RunArchive("private");
  // Stops before comparing modes when the run failed; the status text explains why.
  ASSERT_EQ(view.LastStatus().image, StatusImage::Success) << view.LastStatus().text;
  EXPECT_EQ(ModesIn(archive), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Runs, PrivateFilesTest,
    testing::Values(RunCase{"ZipArchive", kArchiverZip, true, {{"Data01.zip", 0600}, {"Data01.log", 0600}}},
                    RunCase{"ZipVolumes",
                            kArchiverZip,
                            false,
                            {{"Data01.z01", 0600}, {"Data01.z02", 0600}, {"Data01.zip", 0600}, {"Data01.log", 0600}}},
                    RunCase{"SevenZipArchiveWithItsCommentBlock",
                            kArchiverSevenZip,
                            true,
                            {{"Data01.7z", 0600}, {"Data01.log", 0600}}}),
    [](const testing::TestParamInfo<RunCase>& param) { return param.param.what; });

// The archive is rewritten once with mode 0600 and once with 0644, and the log must stay 0600 both
// times.
TEST_F(PrivateFilesTest, CommentCommitKeepsTheModeOfTheArchiveItRewrites) {
  testsupport::WriteFile(source + "a.txt", "a");
  TArchiver& archiver = Archiver();
  archiver.RunArchive("first");
  const std::string path = archive + "Data01.zip";
  // The last catalogue entry is the archive this run just made.
  const tNoltItem item = archiver.Catalogue().Entries().back().Item;
  for (const mode_t mode : {0600, 0644}) {
    SCOPED_TRACE(mode);
    ASSERT_EQ(::chmod(path.c_str(), mode), 0);
    // The test requires false from the commit for each mode before it inspects the files.
    ASSERT_FALSE(archiver.CommitCommentEdit(item, "comment " + std::to_string(mode)));
    EXPECT_EQ(ModesIn(archive), (std::map<std::string, mode_t>{{"Data01.zip", mode}, {"Data01.log", 0600}}));
  }
}

}  // namespace
