/*
 * Builds an archive of three entries with a comment, damages its bytes in one way per parameter,
 * and checks what the reader makes of it. The reader must list what it still can and name the
 * damage. A comment commit and a rebuild through TZipWriter must both be refused, leaving the file
 * byte for byte as it was and no extra file in the output folder. Each DamageCase carries the
 * damaging function, the entry count expected from the reader and the damage kind it should
 * report; PrintTo and the name generator label cases by what.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "ZipTestTools.h"
#include "engines/zip/LittleEndian.h"
#include "engines/zip/ZipErrors.h"
#include "engines/zip/ZipReader.h"
#include "engines/zip/ZipWriter.h"
#include "support/RandomBytes.h"

namespace {

const std::string kComment = "The comment of a whole archive";

// Bytes of a whole archive of three entries; each case damages them.
struct DamageCase {
  const char* what;
  std::function<std::string(std::string)> damage;
  int listed;  // entries the reader still lists
  TZipDamage damageRead;
};
void PrintTo(const DamageCase& c, std::ostream* out) { *out << c.what; }

// Finds the offset of a central header by its signature, counting from zero, so n = 1 gives the
// second entry's header.
std::size_t NthCentralHeader(const std::string& bytes, int n) {
  std::size_t at = bytes.find("PK\x01\x02");
  while (n-- > 0) at = bytes.find("PK\x01\x02", at + 1);
  return at;
}

// Offsets 8 and 10 past the end-record signature hold the entry count on this disk and the total
// count, each a 16-bit little-endian field; both are overwritten so the two agree with each other
// but not with the directory.
std::string WithEntryCounts(std::string bytes, std::uint16_t count) {
  const std::size_t end = bytes.rfind("PK\x05\x06");
  std::string field;
  zipbytes::Put16(field, count);
  bytes.replace(end + 8, 2, field);
  bytes.replace(end + 10, 2, field);
  return bytes;
}

class ZipDamagedArchiveTest : public testing::TestWithParam<DamageCase> {
 protected:
  void SetUp() override {
    TZipWriter writer;
    writer.SetZipName(archive);
    writer.FilesList = {Source("one.txt", ziptest::TextBytes(30000)),
                        Source("two.bin", testsupport::RandomBytes(20000)), Source("three.txt", "3")};
    writer.SetArchiveComment(kComment);
    writer.BuildArchive();
    damaged = GetParam().damage(testsupport::ReadFile(archive));
    testsupport::WriteFile(archive, damaged);
  }
  std::string Source(const std::string& name, const std::string& content) {
    testsupport::WriteFile(sources / name, content);
    return sources / name;
  }
  void ExpectLeftByteForByte() {
    const std::string now = testsupport::ReadFile(archive);
    EXPECT_TRUE(now == damaged) << "the archive changed: " << damaged.size() << " bytes became " << now.size();
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(output.Path()), {}), 1);  // no temporary file
  }

  testsupport::TempDir sources;
  testsupport::TempDir output;
  const std::string archive = output / "Data01.zip";
  std::string damaged;
};

TEST_P(ZipDamagedArchiveTest, ListsWhatItCanAndACommitLeavesTheFileAsItWas) {
  TZipReader reader;
  reader.SetZipName(archive);
  reader.LoadDirectory();
  EXPECT_EQ(reader.EntryCount(), GetParam().listed);
  EXPECT_EQ(reader.DirectoryDamage(), GetParam().damageRead);
  reader.SetArchiveComment("new comment");
  try {
    reader.CommitChanges();
    ADD_FAILURE() << "the commit was not refused";
  } catch (const EZipException& error) {
    // The message must name the archive path and the damage as DescribeZipDamage words it.
    EXPECT_EQ(error.what(), "The archive " + archive + " is damaged (" + DescribeZipDamage(GetParam().damageRead) +
                                "), so it was not rewritten and is left as it is");
  }
  ExpectLeftByteForByte();
}

TEST_P(ZipDamagedArchiveTest, AnUpdateLeavesTheFileAsItWas) {
  TZipWriter writer;
  writer.SetZipName(archive);
  writer.FilesList = {Source("four.txt", "4")};
  EXPECT_THROW(writer.BuildArchive(), EZipException);
  ExpectLeftByteForByte();
}

INSTANTIATE_TEST_SUITE_P(
    Damages, ZipDamagedArchiveTest,
    testing::Values(
        DamageCase{"TruncatedCopy", [](std::string b) { return b.substr(0, b.size() / 2); }, 0, TZipDamage::NoEndRecord},
        DamageCase{"EndRecordCutOff", [](std::string b) { return b.substr(0, b.size() - kComment.size() - 10); }, 0, TZipDamage::NoEndRecord},
        DamageCase{"CommentCutShort", [](std::string b) { return b.substr(0, b.size() - 5); }, 3, TZipDamage::CommentCutShort},
        DamageCase{"CentralDirectoryDamaged",
                   [](std::string b) {
                     // The byte at +2 is the third signature byte, so the second central header no
                     // longer reads as one, yet the expected count of three shows the reader still
                     // finds every entry.
                     b[NthCentralHeader(b, 1) + 2] = 'X';
                     return b;
                   },
                   3, TZipDamage::DirectoryUnreadable},
        DamageCase{"CentralDirectoryAndASecondLocalHeaderDamaged",
                   [](std::string b) {
                     b[NthCentralHeader(b, 1) + 2] = 'X';
                     // Searching from offset 1 skips the first local header at offset 0 and spoils
                     // the second, which cuts the listed entries down to one.
                     b[b.find("PK\x03\x04", 1) + 2] = 'X';
                     return b;
                   },
                   1, TZipDamage::DirectoryUnreadable},
        DamageCase{"EndRecordCountsFewerEntriesThanTheDirectoryHolds",
                   [](std::string b) { return WithEntryCounts(std::move(b), 2); }, 2, TZipDamage::DirectoryDisagrees},
        DamageCase{"EmptyFile", [](std::string) { return std::string(); }, 0, TZipDamage::NoEndRecord}),
    [](const testing::TestParamInfo<DamageCase>& param) { return param.param.what; });

}  // namespace
