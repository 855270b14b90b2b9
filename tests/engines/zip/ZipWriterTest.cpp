/*
 * Behaviour tests for TZipWriter on single archives. Each test fills FilesList from the fixture's
 * sources and calls BuildArchive. It then checks the return value (the number of entries added),
 * the events the writer recorded, the writer's own entry table, and how Python's zipfile, zipinfo,
 * unzip and 7z read the result. Platform hooks simulate files that fail to open, and a child
 * process with a file-size limit simulates a full disk.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "ZipTestTools.h"
#include "ZipWriterFixture.h"
#include "engines/zip/ZipErrors.h"
#include "engines/zip/ZipWriter.h"
#include "platform/InputFile.h"
#include "platform/TextCodec.h"
#include "support/RandomBytes.h"

using testing::ElementsAre;
using testing::HasSubstr;
using testing::Pair;
using ziptest::WriterEvents;

namespace {

class ZipWriterTest : public ZipWriterFixture {};

struct LevelCase {
  int level;
  int method;
  const char* flags;
  // method is the ZIP method number (0 stored, 8 deflated), and flags is the expected
  // general-purpose bit field.
  const char* zipinfoMethod;  // zipinfo's name for the method and its level flags
};

void PrintTo(const LevelCase& c, std::ostream* out) { *out << "level " << c.level; }

class ZipWriterLevelTest : public ZipWriterTest, public testing::WithParamInterface<LevelCase> {};

TEST_P(ZipWriterLevelTest, EntriesCarryMethodFlagsCrcAndContentThatOtherToolsAccept) {
  const LevelCase c = GetParam();
  writer.FilesList = {Source("text.txt", ziptest::TextBytes(300000)), Source("random.bin", testsupport::RandomBytes(100000)),
                      Source("empty.txt", "")};
  writer.PackLevel = c.level;
  EXPECT_EQ(writer.BuildArchive(), 3);
  EXPECT_EQ(events.completedWith, 3);
  // A successful build consumes FilesList.
  EXPECT_TRUE(writer.FilesList.empty());
  const std::string method = std::to_string(c.method) + " " + c.flags;
  const auto entries = PythonEntries();
  ASSERT_EQ(entries.size(), 3u);
  for (const auto& line : entries) {
    EXPECT_THAT(line, HasSubstr(" " + method + " ")) << line;
    EXPECT_THAT(line, testing::EndsWith(" 3 0o100644 same")) << line;  // Unix host, mode kept
  }
  // An empty file: size 0 and CRC 0; deflated it is the 2-byte empty stream.
  EXPECT_THAT(entries[2], HasSubstr(c.method == 8 ? " 0 2 00000000 " : " 0 0 00000000 "));
  const auto listing = ziptest::Run("zipinfo", archive);
  // "x": an extra field, the extended timestamp.
  EXPECT_THAT(listing.output, HasSubstr("  300000 bx " + std::string(c.zipinfoMethod) + " ")) << listing.output;
  // The three sources hold 300000 + 100000 + 0 bytes, which gives the 400000 total.
  EXPECT_THAT(listing.output, HasSubstr("\n3 files, 400000 bytes uncompressed")) << listing.output;
  ExpectStandardToolsAccept();
}

// Level 0 stores the data but keeps the same option bits as level 1. Level 6 sets no bits, and
// level 9 sets 0x0002.
INSTANTIATE_TEST_SUITE_P(Levels, ZipWriterLevelTest,
                         testing::Values(LevelCase{0, 0, "0x0004", "stor"}, LevelCase{1, 8, "0x0004", "defF"},
                                         LevelCase{6, 8, "0x0000", "defN"}, LevelCase{9, 8, "0x0002", "defX"}));

TEST_F(ZipWriterTest, NoCompressMaskStoresMatchingFilesWithTheLevelFlags) {
  writer.FilesList = {Source("inner.ZIP", ziptest::TextBytes(50000)), Source("plain.txt", ziptest::TextBytes(50000))};
  writer.NoCompressList = {"*.zip", "*.7z"};
  writer.PackLevel = 9;
  writer.BuildArchive();
  const auto entries = PythonEntries();
  ASSERT_EQ(entries.size(), 2u);
  // The lower-case mask matches "inner.ZIP", so the file is stored at 50000 bytes each way yet
  // still carries level 9's 0x0002 flag.
  EXPECT_THAT(entries[0], HasSubstr("inner.ZIP 0 0x0002 50000 50000 "));
  EXPECT_THAT(entries[1], HasSubstr("plain.txt 8 0x0002 50000 "));
  EXPECT_EQ(writer.EntryMethodName(0), "STOR");
  EXPECT_EQ(writer.EntryMethodName(1), "DEF");
}

TEST_F(ZipWriterTest, StoredNamesKeepFoldersWithoutTheRootAndFlagUtf8) {
  const std::string nested = Source("Docs/A/b.txt", "b");
  const std::string cyrillic = Source("Docs/пример.txt", "п");
  writer.FilesList = {nested, cyrillic};
  writer.StorePaths = true;
  writer.BuildArchive();
  const std::string stored = nested.substr(1);
  ASSERT_EQ(writer.EntryCount(), 2);
  EXPECT_EQ(writer.EntryFullName(0), stored);
  EXPECT_EQ(writer.EntryFullName(1), cyrillic.substr(1));
  const auto report = ziptest::ReadWithPython(archive, "/");
  EXPECT_THAT(report.output, HasSubstr(stored + " 8 0x0000 "));
  // Bit 0x0800 marks a UTF-8 name. It is set only for the Cyrillic name; the ASCII one leaves it
  // clear.
  EXPECT_THAT(report.output, HasSubstr(cyrillic.substr(1) + " 8 0x0800 "));
  ExpectStandardToolsAccept();
}

// Flagged as UTF-8, such a name made Python refuse the whole archive.
TEST_F(ZipWriterTest, NameThatIsNotUtf8IsStoredAsItsBytesWithoutTheFlag) {
  const std::string latin1 = Source("caf\xE9.txt", "c");
  writer.FilesList = {latin1, Source("кафе.txt", "k")};
  writer.BuildArchive();
  ASSERT_EQ(writer.EntryCount(), 2);
  EXPECT_EQ(writer.Entry(0).StoredName, "caf\xE9.txt");
  // A name without the UTF-8 flag is shown by converting its bytes through Cp866ToUtf8, while
  // StoredName keeps the raw bytes.
  EXPECT_EQ(writer.EntryFullName(0), platform::Cp866ToUtf8("caf\xE9.txt"));
  // Re-encodes each name with the codec zipfile chose from the flag, which recovers the bytes
  // stored in the archive.
  const std::string script =
      "import sys, zipfile\n"
      "for i in zipfile.ZipFile(sys.argv[1]).infolist():\n"
      "  raw = i.filename.encode('utf-8' if i.flag_bits & 0x800 else 'cp437')\n"
      "  print(hex(i.flag_bits & 0x800), raw.hex())\n";
  const auto python = testsupport::RunCommand("python3 -c " + testsupport::ShellQuote(script) + " " +
                                              testsupport::ShellQuote(archive));
  // Expects each entry's flag together with its raw name bytes in hex.
  EXPECT_EQ(python.output, "0x0 636166e92e747874\n0x800 d0bad0b0d184d0b52e747874\n");
  ExpectStandardToolsAccept();
}

// The DOS time keeps even seconds and nothing before 1980: the extended
// timestamp in both headers keeps the second, and other tools read it.
TEST_F(ZipWriterTest, ModificationTimesAreKeptToTheSecondWhereOtherToolsReadThem) {
  const std::string odd = Source("odd.txt", "o");
  const std::string old = Source("old.txt", "p");
  // Sets both the access time and the modification time to the given second.
  const auto setTime = [](const std::string& path, time_t seconds) {
    const timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  };
  setTime(odd, 1614834367);  // 2021-03-04 05:06:07 UTC
  // This time is before 1980, so the DOS date field cannot hold it; only the extended timestamp
  // can.
  setTime(old, 173671261);   // 1975-07-04 02:01:01 UTC
  writer.FilesList = {odd, old};
  writer.BuildArchive();
  ASSERT_EQ(writer.EntryCount(), 2);
  EXPECT_EQ(zipformat::ExtendedModificationTime(writer.Entry(0).OtherExtraFields), 1614834367);
  EXPECT_EQ(zipformat::ExtendedModificationTime(writer.Entry(1).OtherExtraFields), 173671261);

  const auto zipinfo = testsupport::RunCommand("TZ=UTC zipinfo -T " + testsupport::ShellQuote(archive));
  EXPECT_THAT(zipinfo.output, HasSubstr(" 20210304.050607 odd.txt\n")) << zipinfo.output;
  EXPECT_THAT(zipinfo.output, HasSubstr(" 19750704.020101 old.txt\n")) << zipinfo.output;
  const auto sevenZip = testsupport::RunCommand("TZ=UTC 7z l -slt " + testsupport::ShellQuote(archive));
  EXPECT_THAT(sevenZip.output, HasSubstr("Modified = 2021-03-04 05:06:07")) << sevenZip.output;
  EXPECT_THAT(sevenZip.output, HasSubstr("Modified = 1975-07-04 02:01:01")) << sevenZip.output;
  // Nine bytes in each header, and nothing else.
  const auto verbose = testsupport::RunCommand("zipinfo -v " + testsupport::ShellQuote(archive));
  // The extended-timestamp field is 9 bytes: a 4-byte tag and length, 1 flag byte and 4 bytes of
  // modification time.
  EXPECT_THAT(verbose.output, testing::ContainsRegex("length of extra field: +9 bytes")) << verbose.output;
  PythonEntries();
  ExpectStandardToolsAccept();
}

TEST_F(ZipWriterTest, DotFilesGetTheDosHiddenBitAndReadOnlyFilesTheirs) {
  const std::string dotFile = Source(".profile", "x");
  const std::string readOnly = Source("locked.txt", "y");
  chmod(readOnly.c_str(), 0444);
  writer.FilesList = {dotFile, readOnly};
  writer.BuildArchive();
  const std::uint32_t dot = writer.Entry(0).ExternalAttributes;
  const std::uint32_t ro = writer.Entry(1).ExternalAttributes;
  EXPECT_EQ(dot & 0xFF, 0x22u);  // hidden + archive
  EXPECT_EQ(ro & 0xFF, 0x21u);   // read-only + archive
  // The upper 16 bits hold the Unix mode: a regular file with permissions r--r--r--.
  EXPECT_EQ(ro >> 16, 0100444u);
  // The high byte 3 means Unix; the low byte 0x2D is 45, which means specification version 4.5.
  EXPECT_EQ(writer.Entry(0).VersionMadeBy, 0x032D);
}

TEST_F(ZipWriterTest, MissingSystemAndExcludedFilesAreReportedAndLeftOut) {
  const std::string fifo = sources / "pipe";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  const std::string dangling = sources / "dangling";
  ASSERT_EQ(symlink((sources / "nowhere").c_str(), dangling.c_str()), 0);
  const std::string kept = Source("kept.txt", "k");
  const std::string excluded = Source("skip.tmp", "t");
  const std::string missing = sources / "missing.txt";
  // A FIFO, a dangling symlink, a missing file and a folder path that does not exist are all
  // reported as missing, in list order. Only the excluded file is reported as skipped.
  writer.FilesList = {fifo, excluded, kept, dangling, missing, sources.Path() + "sub/"};
  writer.ExcludeList = {"*.tmp"};
  EXPECT_EQ(writer.BuildArchive(), 1);
  EXPECT_THAT(events.noSuchFile, ElementsAre(fifo, dangling, missing, sources.Path() + "sub/"));
  EXPECT_THAT(events.skipped, ElementsAre(Pair(srExcludeList, excluded)));
  EXPECT_THAT(events.started, ElementsAre(kept));
}

TEST_F(ZipWriterTest, OpenFailureIsRetriedAsLongAsTheHandlerAsks) {
  const std::string locked = Source("locked.txt", "data");
  const std::string other = Source("other.txt", "more");
  int openAttempts = 0;
  platform::SetOpenFailureForTesting([&](const std::string& path) {
    if (path != locked) return false;
    ++openAttempts;
    return true;
  });
  // The recorder answers OnSkippingFile by granting five retries, after which the writer gives the
  // file up.
  events.retriesToGrant = 5;
  writer.FilesList = {locked, other};
  EXPECT_EQ(writer.BuildArchive(), 1);
  EXPECT_EQ(openAttempts, 6);  // one attempt and five retries
  // Every failed attempt is reported, and the last report gives srFileOpenError.
  EXPECT_EQ(events.skipped.size(), 6u);
  EXPECT_EQ(events.skipped.back(), std::make_pair(srFileOpenError, locked));
  EXPECT_THAT(events.started, ElementsAre(other));
}

TEST_F(ZipWriterTest, FileThatOpensOnARetryIsPacked) {
  const std::string flaky = Source("flaky.txt", "data");
  int openAttempts = 0;
  // Attempts 1 and 2 fail and attempt 3 opens, so two skips are reported before the file is
  // packed.
  platform::SetOpenFailureForTesting([&](const std::string& path) { return path == flaky && ++openAttempts < 3; });
  events.retriesToGrant = 5;
  writer.FilesList = {flaky};
  EXPECT_EQ(writer.BuildArchive(), 1);
  EXPECT_EQ(events.skipped.size(), 2u);
  EXPECT_EQ(PythonEntries().size(), 1u);
}

TEST_F(ZipWriterTest, SamePathTwiceGivesOneEntry) {
  const std::string file = Source("a.txt", "a");
  writer.FilesList = {file, file};
  EXPECT_EQ(writer.BuildArchive(), 1);
  // The second occurrence is reported as srNoOverwrite rather than added.
  EXPECT_THAT(events.skipped, ElementsAre(Pair(srNoOverwrite, file)));
  EXPECT_EQ(writer.EntryCount(), 1);
}

// The files after the list are the caller's: read where they stand, packed
// after the list's (a name the list had already is left out), and kept.
TEST_F(ZipWriterTest, FilesAfterTheListArePackedAfterItAndLeftToTheCaller) {
  const std::string local = Source("local.txt", "local");
  const std::vector<std::string> fetched{Source("fetched.txt", "fetched"), local, Source("missing.txt", "")};
  std::filesystem::remove(fetched[2]);
  writer.FilesList = {local};
  writer.FilesAfterList = fetched;
  EXPECT_EQ(writer.BuildArchive(), 2);
  // Without StorePaths only the bare file name is stored.
  EXPECT_EQ(writer.EntryFullName(0), "local.txt");
  EXPECT_EQ(writer.EntryFullName(1), "fetched.txt");
  EXPECT_THAT(events.skipped, ElementsAre(Pair(srNoOverwrite, local)));
  EXPECT_THAT(events.noSuchFile, ElementsAre(fetched[2]));
  EXPECT_EQ(writer.FilesAfterList.size(), 3u);
  EXPECT_TRUE(writer.FilesList.empty());
}

TEST_F(ZipWriterTest, NamesDifferingInCaseAreDifferentFiles) {
  writer.FilesList = {Source("a.txt", "lower"), Source("A.txt", "upper")};
  EXPECT_EQ(writer.BuildArchive(), 2);
  EXPECT_EQ(PythonEntries().size(), 2u);
}

TEST_F(ZipWriterTest, StopDuringTheThirdOfTenFilesKeepsThreeAndSkipsSeven) {
  for (int i = 0; i < 10; ++i) writer.FilesList.push_back(Source("f" + std::to_string(i), ziptest::TextBytes(200000)));
  bool stopPressed = false;
  // ProcessMessages is called while building. After three files have started it raises the stop
  // flag, which the next OnStartZip call turns into a skip.
  writer.ProcessMessages = [&] {
    if (events.started.size() == 3) stopPressed = true;
  };
  // Assigning OnStartZip here puts this lambda in charge of recording started names.
  writer.OnStartZip = [&](const std::string& name, TZipHeaderInfo&, bool& skip) {
    if (stopPressed) {
      skip = true;
    } else {
      events.started.push_back(name);
    }
  };
  EXPECT_EQ(writer.BuildArchive(), 3);
  EXPECT_EQ(events.completedWith, 3);
  EXPECT_EQ(events.skipped.size(), 7u);
  for (const auto& skip : events.skipped) EXPECT_EQ(skip.first, srSkippedInStartZip);
  EXPECT_EQ(PythonEntries().size(), 3u);
  // Progress still ends at 100 although seven files were skipped.
  EXPECT_EQ(events.percents.back(), 100);
}

TEST_F(ZipWriterTest, BlankNameWritesNothingAndKeepsTheList) {
  writer.SetZipName("  ");
  writer.FilesList = {Source("a", "a")};
  EXPECT_EQ(writer.BuildArchive(), 0);
  EXPECT_EQ(events.completedWith, 0);
  // Unlike a build that succeeds, a blank name leaves FilesList untouched.
  EXPECT_EQ(writer.FilesList.size(), 1u);
}

TEST_F(ZipWriterTest, NoFileAddedStillWritesAnEmptyArchive) {
  writer.FilesList = {sources / "missing"};
  EXPECT_EQ(writer.BuildArchive(), 0);
  // 22 bytes is an end-of-central-directory record without a comment, that is, an archive with no
  // entries.
  EXPECT_EQ(std::filesystem::file_size(archive), 22u);
  EXPECT_TRUE(PythonEntries().empty());
}

TEST_F(ZipWriterTest, BuildIntoAnExistingArchiveAddsToItAndKeepsItsComment) {
  writer.FilesList = {Source("first.txt", "1")};
  writer.BuildArchive();
  writer.SetArchiveComment("kept");
  // The comment is committed before the second build, which must carry it over.
  writer.CommitChanges();
  writer.FilesList = {Source("second.txt", "2"), sources / "first.txt"};
  EXPECT_EQ(writer.BuildArchive(), 1);
  EXPECT_THAT(events.skipped, ElementsAre(Pair(srNoOverwrite, sources / "first.txt")));
  EXPECT_EQ(PythonEntries().size(), 2u);
  EXPECT_EQ(writer.ArchiveComment(), "kept");
  ExpectStandardToolsAccept();
}

TEST_F(ZipWriterTest, DiskFullRaisesNotEnoughRoomAndLeavesNothingBehind) {
  writer.FilesList = {Source("big.bin", testsupport::RandomBytes(1 << 20))};
  EXPECT_EQ(ziptest::BuildUnderFileSizeLimit(writer, 100000), 0);
  // Neither a partial archive nor a temporary file is left behind.
  EXPECT_TRUE(std::filesystem::is_empty(output.Path()));
}

TEST_F(ZipWriterTest, DiskFullOnAnExistingArchiveLeavesItComplete) {
  writer.FilesList = {Source("small.txt", "small")};
  writer.BuildArchive();
  const std::string before = testsupport::ReadFile(archive);
  writer.FilesList = {Source("big.bin", testsupport::RandomBytes(1 << 20))};
  EXPECT_EQ(ziptest::BuildUnderFileSizeLimit(writer, 100000), 0);
  EXPECT_EQ(testsupport::ReadFile(archive), before);
  // Only the original archive remains in the folder; no temporary file is left.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(output.Path()), {}), 1);
}

TEST_F(ZipWriterTest, NewArchiveNeverReplacesAFileThatTookItsNameDuringTheBuild) {
  writer.FilesList = {Source("a.txt", "a")};
  // Creates a file under the archive's name while the build is running, so the finished archive
  // cannot take that name.
  writer.OnStartZip = [this](const std::string&, TZipHeaderInfo&, bool&) { testsupport::WriteFile(archive, "appeared"); };
  EXPECT_THROW(writer.BuildArchive(), EZipException);
  EXPECT_EQ(testsupport::ReadFile(archive), "appeared");
}

TEST_F(ZipWriterTest, LevelOutsideZeroToNineIsRefused) {
  // Only levels 0 to 9 are accepted, and the build fails before it creates the archive.
  writer.PackLevel = 10;
  writer.FilesList = {Source("a", "a")};
  EXPECT_THROW(writer.BuildArchive(), EZipException);
  EXPECT_FALSE(std::filesystem::exists(archive));
}

}  // namespace

TEST_F(ZipWriterTest, ANewArchiveUnderTheNameOfADeletedOneGetsItsComment) {
  // The writer lives across runs: a deleted archive's number comes back with
  // the same comment text, which must not be taken as already stored.
  for (int round = 0; round < 2; ++round) {
    writer.SetZipName(archive);
    writer.SetArchiveComment("same comment");
    writer.FilesList = {Source("a.txt", "a")};
    ASSERT_EQ(writer.BuildArchive(), 1);
    TZipReader reader;
    reader.SetZipName(archive);
    reader.LoadDirectory();
    EXPECT_EQ(reader.ArchiveComment(), "same comment") << "round " << round;
    // Removing the archive lets the next round build a new one under the same name with the same
    // writer.
    std::filesystem::remove(archive);
  }
}
