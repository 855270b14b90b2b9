/*
 * Tests of split-volume archives that TZipWriter builds in block mode. Each test writes sources
 * into one temporary folder and builds Data01.zip into another, with numbered volumes Data01.z01,
 * Data01.z02 and so on beside it. It then checks the volume files on disk, raw fields of the
 * end-of-central-directory record, what TZipReader makes of the set, or what Info-ZIP's zip and
 * unzip and 7z report. SetUp switches every writer to mmBlocks with 1457600-byte volumes, and
 * tests that need more volumes from less data shrink that size before building.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "ZipTestTools.h"
#include "engines/zip/LittleEndian.h"
#include "engines/zip/ZipErrors.h"
#include "engines/zip/ZipWriter.h"
#include "platform/InputFile.h"
#include "support/RandomBytes.h"

using testing::HasSubstr;

namespace {

class ZipVolumeTest : public testing::Test {
 protected:
  void SetUp() override {
    writer.SetZipName(archive);
    writer.MultiZipInfo.MultiMode = mmBlocks;
    // Each numbered volume is filled to exactly this many bytes. With 4000000 incompressible bytes
    // plus some text, .z01 and .z02 take 2915200 bytes and the final Data01.zip takes the rest,
    // under one block.
    writer.MultiZipInfo.BlockSize = 1457600;
  }
  // Writes the content under the sources folder and returns the full path, which the writer then
  // stores.
  std::string Source(const std::string& name, const std::string& content) {
    testsupport::WriteFile(sources / name, content);
    return sources / name;
  }
  // Joins the set with Info-ZIP and tests the result with unzip.
  void ExpectJoinedSetTestsClean() {
    const std::string joined = output / "joined.zip";
    const auto join = testsupport::RunCommand("zip -s 0 " + testsupport::ShellQuote(archive) + " --out " +
                                              testsupport::ShellQuote(joined));
    ASSERT_EQ(join.exitCode, 0) << join.output;
    const auto test = ziptest::Run("unzip -t", joined);
    EXPECT_EQ(test.exitCode, 0) << test.output;
    EXPECT_THAT(test.output, HasSubstr("No errors detected"));
  }
  // Reads the "number of this disk" field of the last end-of-central-directory record. That field
  // sits 4 bytes past the signature, and the disks are counted from 0, so .z01 is disk 0.
  std::uint16_t EndRecordThisDisk() {
    const std::string bytes = testsupport::ReadFile(archive);
    const auto end = bytes.rfind("PK\x05\x06");
    return zipbytes::Get16(zipbytes::Bytes(bytes, end + 4));
  }

  testsupport::TempDir sources;
  testsupport::TempDir output;
  // The final name of the set; the numbered volumes take the same stem in the same folder.
  std::string archive = output / "Data01.zip";
  TZipWriter writer;
};

TEST_F(ZipVolumeTest, VolumesAreFilledToExactlyTheBlockSizeAndJoinCleanly) {
  writer.FilesList = {Source("random.bin", testsupport::RandomBytes(4000000)), Source("text.txt", ziptest::TextBytes(10000))};
  writer.PackLevel = 6;
  EXPECT_EQ(writer.BuildArchive(), 2);
  EXPECT_EQ(std::filesystem::file_size(output / "Data01.z01"), 1457600u);
  EXPECT_EQ(std::filesystem::file_size(output / "Data01.z02"), 1457600u);
  EXPECT_LT(std::filesystem::file_size(archive), 1457600u);
  // Every set, even a one-volume one, starts with the split-archive marker signature.
  EXPECT_EQ(testsupport::ReadFile(output / "Data01.z01").substr(0, 4), std::string("PK\x07\x08", 4));
  // Disk 2 is the third part: .z01 is 0, .z02 is 1 and the final .zip is 2.
  EXPECT_EQ(EndRecordThisDisk(), 2);
  EXPECT_EQ(writer.ZipName(), archive);
  ExpectJoinedSetTestsClean();
  const auto sevenZip = ziptest::Run("7z t", archive);
  EXPECT_EQ(sevenZip.exitCode, 0) << sevenZip.output;
}

TEST_F(ZipVolumeTest, AFileThatChangedAcrossVolumesIsWrittenAgainFromWhereItsEntryBegan) {
  // Small volumes and stored data make the 200000-byte file span several volumes before it is
  // rewritten.
  writer.MultiZipInfo.BlockSize = 65536;
  writer.PackLevel = 0;
  const std::string first = Source("first.txt", ziptest::TextBytes(30000));
  const std::string changing = Source("changing.bin", testsupport::RandomBytes(200000, 1));
  const std::string last = Source("last.txt", ziptest::TextBytes(20000));
  // Rewritten in place while its first reading has already run over three volumes.
  bool rewritten = false;
  platform::SetReadHookForTesting([&](const std::string& path, std::uint64_t bytesRead) {
    // Fires once, after 150000 bytes of the first reading. The file is then replaced by 90000
    // other bytes, so its size and CRC no longer match what was already written.
    if (path == changing && bytesRead >= 150000 && !rewritten) {
      rewritten = true;
      testsupport::WriteFile(changing, testsupport::RandomBytes(90000, 2));
    }
    return 0;
  });
  writer.FilesList = {first, changing, last};
  EXPECT_EQ(writer.BuildArchive(), 3);
  platform::SetReadHookForTesting(nullptr);
  // The set holds the second reading alone: the first's volumes are gone.
  EXPECT_EQ(writer.EntryUncompressedSize(1), 90000u);
  // The new reading needs less room: 30000 + 90000 + 20000 bytes plus headers fit in .z01, .z02
  // and the final file. A .z03 written during the first reading must therefore have been removed.
  EXPECT_FALSE(std::filesystem::exists(output / "Data01.z03"));
  ExpectJoinedSetTestsClean();
  for (const std::string& path : {first, changing, last}) {
    const std::string stored = std::filesystem::path(path).filename();
    const auto extracted = testsupport::RunCommand("unzip -p " + testsupport::ShellQuote(output / "joined.zip") + " " +
                                                   stored);
    // The file on disk now holds the second reading, so a match proves the set kept that reading.
    EXPECT_TRUE(extracted.output == testsupport::ReadFile(path)) << stored;
  }
}

TEST_F(ZipVolumeTest, SetSmallerThanOneVolumeIsOneFileWithTheSplitSignature) {
  writer.FilesList = {Source("a.txt", ziptest::TextBytes(5000))};
  writer.BuildArchive();
  EXPECT_FALSE(std::filesystem::exists(output / "Data01.z01"));
  EXPECT_EQ(testsupport::ReadFile(archive).substr(0, 4), std::string("PK\x07\x08", 4));
  // The whole set fits in the final file, which is then disk 0.
  EXPECT_EQ(EndRecordThisDisk(), 0);
  const auto test = ziptest::Run("unzip -t", archive);
  EXPECT_EQ(test.exitCode, 0) << test.output;
}

TEST_F(ZipVolumeTest, SetIsReadThroughItsLastVolumeWithTheDirectorySpanningVolumes) {
  writer.MultiZipInfo.BlockSize = 65536;
  writer.PackLevel = 0;
  writer.FilesList = {Source("random.bin", testsupport::RandomBytes(100000))};
  const std::string longFolder = std::string(60, 'd') + "/";
  // Each central-directory record carries the full stored name, which is over 60 bytes here. That
  // makes 3000 records too large for one 65536-byte volume, so the directory runs across volumes.
  for (int i = 0; i < 3000; ++i) writer.FilesList.push_back(Source(longFolder + "small" + std::to_string(i), "s"));
  writer.StorePaths = true;
  EXPECT_EQ(writer.BuildArchive(), 3001);

  TZipReader reader;
  reader.SetZipName(archive);
  reader.LoadDirectory();
  ASSERT_EQ(reader.EntryCount(), 3001);
  EXPECT_TRUE(reader.IsVolumeSet());
  // substr(1) drops the leading slash: with StorePaths the stored name is the absolute path
  // without its root.
  EXPECT_EQ(reader.EntryFullName(0), (sources / "random.bin").substr(1));
  EXPECT_EQ(reader.EntryFullName(3000), (sources / longFolder).substr(1) + "small2999");
  EXPECT_EQ(reader.EntryUncompressedSize(0), 100000u);
  EXPECT_GE(EndRecordThisDisk(), 3);
  ExpectJoinedSetTestsClean();

  // Without the volume where the directory starts the set cannot be read.
  const std::string bytes = testsupport::ReadFile(archive);
  // The field 6 bytes past the signature is the disk on which the central directory starts.
  const auto directoryDisk = zipbytes::Get16(zipbytes::Bytes(bytes, bytes.rfind("PK\x05\x06") + 6));
  // Makes sure the volume about to be removed is a numbered one and not the final file.
  ASSERT_LT(directoryDisk, EndRecordThisDisk());
  // Disk n lives in volume number n + 1, so disk 0 is Data01.z01.
  std::filesystem::remove(output / ("Data01.z0" + std::to_string(directoryDisk + 1)));
  TZipReader incomplete;
  incomplete.SetZipName(archive);
  EXPECT_THROW(incomplete.LoadDirectory(), EZipException);
  EXPECT_EQ(incomplete.EntryCount(), 0);
}

TEST_F(ZipVolumeTest, LastVolumeNeverReplacesAFileOfTheFinalName) {
  testsupport::WriteFile(archive, "someone else's");
  writer.MultiZipInfo.BlockSize = 65536;
  // The final name is already taken, so the writer must leave that file alone.
  writer.FilesList = {Source("random.bin", testsupport::RandomBytes(150000))};
  EXPECT_EQ(writer.BuildArchive(), 1);
  EXPECT_EQ(testsupport::ReadFile(archive), "someone else's");
  // The set keeps its numbered last part, as when the rename fails.
  EXPECT_EQ(writer.ZipName(), output / "Data01.z03");
  EXPECT_TRUE(std::filesystem::exists(output / "Data01.z03"));
}

TEST_F(ZipVolumeTest, SetsNamedTheEarlierWayAreRead) {
  writer.FilesList = {Source("random.bin", testsupport::RandomBytes(2000000))};
  writer.BuildArchive();
  // Renames the first volume to the older naming scheme, with the .zip kept before the volume
  // number.
  std::filesystem::rename(output / "Data01.z01", output / "Data01.zip.z01");
  TZipReader reader;
  reader.SetZipName(archive);
  reader.LoadDirectory();
  EXPECT_EQ(reader.EntryCount(), 1);
}

TEST_F(ZipVolumeTest, CommentSetBeforeTheBuildEndsTheSetAndCommitIsRefused) {
  writer.FilesList = {Source("random.bin", testsupport::RandomBytes(2000000))};
  writer.SetArchiveComment("Планов архив");
  writer.BuildArchive();
  const std::string bytes = testsupport::ReadFile(archive);
  // The archive comment is the last field of the end record, so it forms the final bytes of the
  // last volume.
  EXPECT_EQ(bytes.substr(bytes.size() - std::string("Планов архив").size()), "Планов архив");

  TZipReader reader;
  reader.SetZipName(archive);
  reader.LoadDirectory();
  EXPECT_EQ(reader.ArchiveComment(), "Планов архив");
  const std::string firstVolume = testsupport::ReadFile(output / "Data01.z01");
  reader.SetArchiveComment("changed");
  // Committing a comment change to a volume set is refused, and neither the last volume nor the
  // first one is touched.
  EXPECT_THROW(reader.CommitChanges(), EZipException);
  EXPECT_EQ(testsupport::ReadFile(archive), bytes);
  EXPECT_EQ(testsupport::ReadFile(output / "Data01.z01"), firstVolume);
  writer.SetArchiveComment("changed");  // right after the build as well
  EXPECT_THROW(writer.CommitChanges(), EZipException);
  EXPECT_EQ(testsupport::ReadFile(archive), bytes);
}

TEST_F(ZipVolumeTest, DiskFullDeletesTheVolumeBeingWrittenAndKeepsEarlierOnes) {
  // Only the first volume is 65536 bytes; later ones are 400000.
  writer.MultiZipInfo.FirstBlockSize = 65536;
  writer.MultiZipInfo.BlockSize = 400000;
  writer.FilesList = {Source("random.bin", testsupport::RandomBytes(1 << 20))};
  // The 65536-byte first volume fits under the 200000-byte limit, but the 400000-byte second one
  // cannot, so the writer fails while writing .z02.
  EXPECT_EQ(ziptest::BuildUnderFileSizeLimit(writer, 200000), 0);
  EXPECT_EQ(std::filesystem::file_size(output / "Data01.z01"), 65536u);
  EXPECT_FALSE(std::filesystem::exists(output / "Data01.z02"));
  EXPECT_FALSE(std::filesystem::exists(archive));
}

TEST_F(ZipVolumeTest, VolumeTooSmallForTheHeadersIsRefused) {
  writer.MultiZipInfo.BlockSize = 1000;
  writer.FilesList = {Source("a", "a")};
  EXPECT_THROW(writer.BuildArchive(), EZipException);
  // The writer refuses the build before it creates any file.
  EXPECT_TRUE(std::filesystem::is_empty(output.Path()));
}

}  // namespace
