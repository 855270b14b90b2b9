/*
 * Zip64 tests for the writer and the reader. One test writes more entries than a 16-bit count can
 * hold. The other writes an entry, and an offset, beyond 32 bits using a sparse source file. Each
 * archive must pass unzip's test and must read back through TZipReader with the same count, names,
 * sizes and offsets.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "ZipTestTools.h"
#include "engines/zip/ZipWriter.h"

using testing::HasSubstr;

namespace {

class ZipZip64Test : public testing::Test {
 protected:
  void ExpectUnzipTestsClean() {
    const auto test = ziptest::Run("unzip -tq", archive);
    // With 70000 entries the output is long, so a failure message keeps only its first 2000
    // characters.
    EXPECT_EQ(test.exitCode, 0) << test.output.substr(0, 2000);
    EXPECT_THAT(test.output, HasSubstr("No errors detected"));
  }
  void ReadBack() {
    reader.SetZipName(archive);
    reader.LoadDirectory();
  }

  testsupport::TempDir sources;
  testsupport::TempDir output;
  std::string archive = output / "Data01.zip";
  TZipWriter writer;
  TZipReader reader;
};

TEST_F(ZipZip64Test, MoreThan65535EntriesAreCountedInTheZip64EndRecord) {
  // 70000 is more than 65535, the largest count the classic end record can hold, so the Zip64 end
  // record with signature PK\x06\x06 is required.
  constexpr int kEntries = 70000;
  for (int i = 0; i < kEntries; ++i) {
    const std::string path = sources / ("f" + std::to_string(i));
    testsupport::WriteFile(path, std::to_string(i));
    writer.FilesList.push_back(path);
  }
  writer.SetZipName(archive);
  ASSERT_EQ(writer.BuildArchive(), kEntries);  // deflated
  EXPECT_NE(testsupport::ReadFile(archive).find("PK\x06\x06"), std::string::npos);
  ExpectUnzipTestsClean();
  ReadBack();
  ASSERT_EQ(reader.EntryCount(), kEntries);
  EXPECT_EQ(reader.EntryFullName(kEntries - 1), "f" + std::to_string(kEntries - 1));
}

TEST_F(ZipZip64Test, EntryLargerThan4GiBAndTheEntryAfterItAreReadBack) {
  // 2^32 + 100 = 4294967396, the size that zipinfo must list in full.
  constexpr std::uint64_t kHuge = (std::uint64_t{1} << 32) + 100;
  const std::string sparse = sources / "sparse.img";
  testsupport::WriteFile(sparse, "");
  // truncate makes a sparse file, so a 4 GiB source takes almost no disk space.
  ASSERT_EQ(truncate(sparse.c_str(), static_cast<off_t>(kHuge)), 0);
  const std::string after = sources / "after.txt";
  testsupport::WriteFile(after, "behind the large entry");
  writer.FilesList = {sparse, after};
  writer.SetZipName(archive);
  writer.PackLevel = 0;
  // Packed block by block on several threads: sizes, CRC and offsets past 32 bits.
  writer.Threads = 3;
  ASSERT_EQ(writer.BuildArchive(), 2);
  ExpectUnzipTestsClean();
  ReadBack();
  ASSERT_EQ(reader.EntryCount(), 2);
  EXPECT_EQ(reader.EntryUncompressedSize(0), kHuge);
  EXPECT_EQ(reader.EntryCompressedSize(0), kHuge);
  EXPECT_GT(reader.Entry(1).LocalHeaderOffset, kHuge);  // an offset beyond 32 bits
  const auto listing = ziptest::Run("zipinfo", archive);
  EXPECT_THAT(listing.output, HasSubstr("4294967396"));
  // Deletes the archive of more than 4 GiB right away instead of waiting for the temporary folder
  // to be cleaned up.
  std::filesystem::remove(archive);
}

}  // namespace
