/*
 * Tests how TZipReader loads the central directory of archives made by Info-ZIP, Python or
 * TZipWriter, often after the test edits their bytes, and how it commits a changed archive
 * comment. The fixture writes source files into a temporary folder and runs zip inside that
 * folder. Load points the reader at the archive and reads its directory. Results are cross-checked
 * with Python's zipfile and with unzip -t where the outcome must match what those readers accept.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <sstream>
#include <utility>

#include "ZipTestTools.h"
#include "engines/zip/ZipErrors.h"
#include "engines/zip/ZipReader.h"
#include "engines/zip/ZipWriter.h"
#include "support/RandomBytes.h"

using testing::HasSubstr;

namespace {

class ZipReaderTest : public testing::Test {
 protected:
  // Writes the file and returns its full path, which TZipWriter's FilesList takes directly.
  std::string Source(const std::string& name, const std::string& content) {
    testsupport::WriteFile(folder / name, content);
    return folder / name;
  }
  // An archive written by Info-ZIP from the named files of the folder.
  void InfoZip(const std::string& options, const std::string& files) {
    // Running zip from inside the folder makes it store bare names such as "a.txt", which the name
    // checks below expect.
    const auto made = testsupport::RunCommand("cd " + testsupport::ShellQuote(folder.Path()) + " && zip -q " + options +
                                              " " + testsupport::ShellQuote(archive) + " " + files);
    ASSERT_EQ(made.exitCode, 0) << made.output;
  }
  void Load() {
    reader.SetZipName(archive);
    reader.LoadDirectory();
  }

  testsupport::TempDir folder;
  // Members are built in declaration order, so folder exists before this path is formed from it.
  std::string archive = folder / "Data01.zip";
  TZipReader reader;
};

TEST_F(ZipReaderTest, FortyByteCommentIsFoundBeforeTheEndOfTheFile) {
  Source("a.txt", "a");
  InfoZip("", "a.txt");
  const std::string comment = "A comment of exactly forty bytes, yes...";
  // With a 40-byte comment the end record plus comment spans the last 62 bytes (22 + 40) of the
  // file.
  ASSERT_EQ(comment.size(), 40u);
  ASSERT_EQ(testsupport::RunCommand("echo " + testsupport::ShellQuote(comment) + " | zip -q -z " +
                                    testsupport::ShellQuote(archive)).exitCode, 0);
  Load();
  EXPECT_TRUE(reader.HasArchiveComment());
  EXPECT_EQ(reader.ArchiveComment(), comment);
  EXPECT_EQ(reader.EntryCount(), 1);
}

TEST_F(ZipReaderTest, EndRecordWhoseCommentRunsPastTheEndIsFoundAsOtherReadersFindIt) {
  Source("a.txt", ziptest::TextBytes(1000));
  Source("b.txt", "b");
  InfoZip("", "a.txt b.txt");
  ASSERT_EQ(testsupport::RunCommand("echo 'a comment cut short' | zip -q -z " + testsupport::ShellQuote(archive)).exitCode,
            0);
  const std::string bytes = testsupport::ReadFile(archive);
  // The stored comment is 19 bytes; cutting 6 leaves 13, "a comment cut", while the record still
  // declares 19.
  testsupport::WriteFile(archive, bytes.substr(0, bytes.size() - 6));
  Load();
  ASSERT_EQ(reader.EntryCount(), 2);
  EXPECT_EQ(reader.EntryFullName(1), "b.txt");
  EXPECT_EQ(reader.ArchiveComment(), "a comment cut");
  EXPECT_EQ(reader.DirectoryDamage(), TZipDamage::CommentCutShort);
  // Python's zipfile must see the same second entry and the same shortened comment.
  const auto python = ziptest::ReadWithPython(archive, folder.Path());
  EXPECT_THAT(python.output, HasSubstr("\nb.txt ")) << python.output;
  EXPECT_THAT(python.output, HasSubstr("comment a comment cut\n")) << python.output;
}

TEST_F(ZipReaderTest, FilesThatAreNotArchivesReadAsEmpty) {
  // Empty, 10 bytes (shorter than the 22-byte end record) and 70000 random bytes (more than 65557,
  // the end record plus the longest comment).
  for (const std::string& content : {std::string(), std::string("0123456789"), testsupport::RandomBytes(70000)}) {
    testsupport::WriteFile(archive, content);
    // A fresh reader per input, so nothing loaded from the previous content carries over.
    TZipReader fresh;
    fresh.SetZipName(archive);
    EXPECT_NO_THROW(fresh.LoadDirectory()) << content.size();
    EXPECT_EQ(fresh.EntryCount(), 0);
    EXPECT_FALSE(fresh.HasArchiveComment());
  }
}

TEST_F(ZipReaderTest, AFifoUnderTheArchiveNameIsRefusedWithoutWaitingForAWriter) {
  // Opening a FIFO for reading would block until a writer appears, so this test hangs rather than
  // fails if the reader opens it that way.
  ASSERT_EQ(mkfifo(archive.c_str(), 0600), 0);
  reader.SetZipName(archive);
  EXPECT_THROW(reader.LoadDirectory(), EZipException);
}

TEST_F(ZipReaderTest, IncompleteModesDecideWhatAFileWithoutEndRecordIs) {
  Source("a.txt", ziptest::TextBytes(1000));
  Source("b.txt", ziptest::TextBytes(2000));
  InfoZip("", "a.txt b.txt");
  std::string bytes = testsupport::ReadFile(archive);
  // Cutting at the first central header leaves only local headers and their data.
  testsupport::WriteFile(archive, bytes.substr(0, bytes.find("PK\x01\x02")));  // directory cut off

  reader.IncompleteZipMode = izAssumeNotAZip;
  reader.SetZipName(archive);
  EXPECT_THROW(reader.LoadDirectory(), ENotAZipFile);
  // The same reader with the other mode rebuilds both entries from the local headers, including
  // b.txt's 2000-byte size.
  reader.IncompleteZipMode = izAssumeBad;
  reader.LoadDirectory();
  ASSERT_EQ(reader.EntryCount(), 2);
  EXPECT_EQ(reader.EntryFullName(1), "b.txt");
  EXPECT_EQ(reader.EntryUncompressedSize(1), 2000u);
}

TEST_F(ZipReaderTest, DamagedDirectoryIsRebuiltFromTheLocalHeaders) {
  Source("a.txt", "aaaa");
  Source("b.txt", "bbbb");
  InfoZip("", "a.txt b.txt");
  std::string bytes = testsupport::ReadFile(archive);
  // rfind picks the last central header, b.txt's, and spoils the second byte of its signature.
  bytes[bytes.rfind("PK\x01\x02") + 1] = 'X';  // second central header spoiled
  testsupport::WriteFile(archive, bytes);
  Load();
  EXPECT_EQ(reader.EntryCount(), 2);
}

TEST_F(ZipReaderTest, NamesAreUtf8WhenFlaggedOrValidAndCp866Otherwise) {
  // Python marks non-ASCII names with bit 11; the placeholder name is then
  // replaced by CP866 bytes without the flag, as DOS tools wrote them.
  const auto made = testsupport::RunCommand(
      "python3 -c \"import zipfile\nwith zipfile.ZipFile('" + archive + "','w') as z:\n"
      " z.writestr('Docs/\\u043f\\u0440\\u0438.txt','1')\n z.writestr('XXX.txt','2')\"");
  ASSERT_EQ(made.exitCode, 0) << made.output;
  std::string bytes = testsupport::ReadFile(archive);
  // Both names occur twice, in the local and the central header, so every occurrence is replaced;
  // the search restarts at the replaced spot, which holds no 'X'.
  for (auto at = bytes.find("XXX"); at != std::string::npos; at = bytes.find("XXX", at)) bytes.replace(at, 3, "\xAF\xE0\xA8");
  testsupport::WriteFile(archive, bytes);
  Load();
  ASSERT_EQ(reader.EntryCount(), 2);
  EXPECT_EQ(reader.EntryFullName(0), "Docs/при.txt");
  EXPECT_EQ(reader.EntryFullName(1), "при.txt");
}

TEST_F(ZipReaderTest, IndexOutsideTheEntriesIsAListError) {
  Source("a.txt", "a");
  // -0 stores the data uncompressed, hence the method name STOR.
  InfoZip("-0", "a.txt");
  Load();
  EXPECT_EQ(reader.EntryMethodName(0), "STOR");
  try {
    reader.EntryFullName(1);
    FAIL();
  } catch (const EListError& error) {
    EXPECT_STREQ(error.what(), "Index 1 is out of range");
  }
  // Negative indexes are rejected as well.
  EXPECT_THROW(reader.EntryCompressedSize(-1), EListError);
}

TEST_F(ZipReaderTest, SameCommentAgainLeavesTheArchiveUntouched) {
  Source("a.txt", "a");
  InfoZip("", "a.txt");
  Load();
  // The archive has no comment, so setting an empty one changes nothing and the commit must not
  // rewrite the file.
  const auto time = std::filesystem::last_write_time(archive);
  reader.SetArchiveComment("");
  EXPECT_FALSE(reader.ArchiveCommentModified());
  reader.CommitChanges();
  EXPECT_EQ(std::filesystem::last_write_time(archive), time);
}

TEST_F(ZipReaderTest, CommitKeepsEntriesAndDataAndOnlyTheCommentChanges) {
  TZipWriter writer;
  writer.SetZipName(archive);
  writer.FilesList = {Source("one.txt", ziptest::TextBytes(30000)), Source("two.bin", testsupport::RandomBytes(20000)),
                      Source("three.txt", "")};
  writer.BuildArchive();
  const std::string before = testsupport::ReadFile(archive);
  // The central directory spans from the first central header up to the end record signature.
  const std::string directoryBefore = before.substr(before.find("PK\x01\x02"), before.rfind("PK\x05\x06") - before.find("PK\x01\x02"));

  Load();
  std::vector<int> percents;
  reader.OnTotalPercentDone = [&](int percent) { percents.push_back(percent); };
  reader.SetArchiveComment("Ръчно създаден архив");
  reader.CommitChanges();
  const std::string after = testsupport::ReadFile(archive);
  // The comment is 18 two-byte Cyrillic letters and 2 spaces, so the file grows by 38 bytes.
  EXPECT_EQ(after.size(), before.size() + std::string("Ръчно създаден архив").size());
  // Same local headers and data, same central directory, new comment.
  EXPECT_EQ(after.substr(0, before.size() - 22), before.substr(0, before.size() - 22));
  EXPECT_THAT(after, HasSubstr(directoryBefore));
  EXPECT_FALSE(reader.ArchiveCommentModified());
  EXPECT_EQ(percents.back(), 100);

  TZipReader again;
  again.SetZipName(archive);
  again.LoadDirectory();
  EXPECT_EQ(again.EntryCount(), 3);
  EXPECT_EQ(again.ArchiveComment(), "Ръчно създаден архив");
  const auto report = ziptest::ReadWithPython(archive, folder.Path());
  EXPECT_THAT(report.output, HasSubstr("testzip ok"));
  EXPECT_THAT(report.output, HasSubstr("comment Ръчно създаден архив"));
  EXPECT_EQ(ziptest::Run("unzip -t", archive).exitCode, 0);
}

TEST_F(ZipReaderTest, CommitOfAForeignArchiveDropsDataDescriptorsAndStaysValid) {
  ASSERT_EQ(testsupport::RunCommand("printf 'streamed data\\n' | zip -q -fd " + testsupport::ShellQuote(archive) + " -").exitCode,
            0);
  Load();
  // Bit 3 marks entries followed by a data descriptor, which zip -fd forces for the streamed
  // input.
  ASSERT_NE(reader.Entry(0).Flags & 0x0008, 0);
  reader.SetArchiveComment("c");
  reader.CommitChanges();
  TZipReader again;
  again.SetZipName(archive);
  again.LoadDirectory();
  EXPECT_EQ(again.Entry(0).Flags & 0x0008, 0);
  const auto test = ziptest::Run("unzip -t", archive);
  EXPECT_EQ(test.exitCode, 0) << test.output;
}

TEST_F(ZipReaderTest, FailedCommitLeavesTheOldArchiveAndNoTemporaryFile) {
  Source("a.txt", "a");
  Source("b.txt", "b");
  // Neither damage stops the directory from loading, so both surface only during the commit.
  const std::vector<std::pair<const char*, std::function<void(std::string&)>>> damages = {
      {"local header spoiled", [](std::string& bytes) { bytes[1] = 'X'; }},
      {"second entry points into the first",
       [](std::string& bytes) { bytes.replace(bytes.rfind("PK\x01\x02") + 42, 4, std::string(4, '\0')); }},
  };
  for (const auto& [what, damage] : damages) {
    SCOPED_TRACE(what);
    // Removed first, so zip makes a new archive instead of adding to the damaged one.
    std::filesystem::remove(archive);
    InfoZip("", "a.txt b.txt");
    std::string bytes = testsupport::ReadFile(archive);
    damage(bytes);
    testsupport::WriteFile(archive, bytes);
    TZipReader damaged;
    damaged.SetZipName(archive);
    damaged.LoadDirectory();
    ASSERT_EQ(damaged.EntryCount(), 2);
    damaged.SetArchiveComment("new");
    EXPECT_THROW(damaged.CommitChanges(), EBadZipFile);
    EXPECT_EQ(testsupport::ReadFile(archive), bytes);
    // Any temporary file left by the failed commit would raise this count above 3.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), 3);  // sources and archive
  }
}

TEST_F(ZipReaderTest, ArchiveThatAnotherProgramChangesDuringACommitIsLeftAsItMadeIt) {
  TZipWriter writer;
  writer.SetZipName(archive);
  writer.FilesList = {Source("noise.bin", testsupport::RandomBytes(100000))};
  writer.BuildArchive();
  Load();
  // Once every entry is copied, before the new file takes the old one's place.
  bool rewritten = false;
  reader.OnTotalPercentDone = [&](int percent) {
    // std::exchange returns the old flag, so only the first 100% report rewrites the archive.
    if (percent < 100 || std::exchange(rewritten, true)) return;
    testsupport::WriteFile(archive, "rewritten by another program");
  };
  reader.SetArchiveComment("late comment");
  EXPECT_THROW(reader.CommitChanges(), EZipException);
  EXPECT_EQ(testsupport::ReadFile(archive), "rewritten by another program");
  // Only noise.bin and the archive remain, so the temporary file is gone as well.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), 2);  // source and archive
}

TEST_F(ZipReaderTest, ChangedFileIsReadAgainAndAnotherNameDropsWhatWasLoaded) {
  Source("a.txt", "a");
  InfoZip("", "a.txt");
  Load();
  EXPECT_EQ(reader.EntryCount(), 1);
  Source("b.txt", "b");
  // zip adds b.txt to the existing archive, so reloading must find two entries.
  InfoZip("", "b.txt");
  reader.LoadDirectory();
  EXPECT_EQ(reader.EntryCount(), 2);
  reader.SetArchiveComment("pending");
  // A new name drops the loaded entries and the pending comment.
  reader.SetZipName(folder / "other.zip");
  EXPECT_EQ(reader.EntryCount(), 0);
  EXPECT_FALSE(reader.ArchiveCommentModified());
}

TEST_F(ZipReaderTest, CommentLongerThanTheFieldIsCutAtACharacter) {
  std::string comment;
  while (comment.size() < 70000) comment += "ж";
  reader.SetArchiveComment(comment);
  // The field holds at most 65535 bytes; that odd count would split a character, so the comment
  // stops at 65534.
  EXPECT_EQ(reader.ArchiveComment().size(), 65534u);
}

}  // namespace
