/*
 * Tests TSevenZip::List. List reports each entry through OnListfile, which the fixture collects
 * into a map by name, and it also replaces Files and sets NumberOfFiles. The archives read include
 * one the command-line tool made, one Add wrote, names that are not UTF-8, an archive with a
 * password and enciphered names, and files that are not archives at all.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>

#include "SevenZipTestSupport.h"
#include "engines/sevenzip/SevenZip.h"
#include "platform/DateTime.h"
#include "engines/zip/ZipRecords.h"
#include "platform/FileFacts.h"
#include "platform/TextCodec.h"
#include "support/TempDir.h"

using namespace sevenziptest;
using testsupport::RunCommand;
using testsupport::ShellQuote;
using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

// Keeps one OnListfile call's values. The fourth size argument is dropped.
struct TListedEntry {
  std::int64_t index, sizeU, attributes, crc;
  std::string method;
  TDateTime time;
};

class SevenZipList : public ::testing::Test {
 protected:
  void SetUp() override {
    events.Attach(engine);
    // A later entry with the same name replaces an earlier one in the map.
    engine.OnListfile = [this](const std::string& name, std::int64_t index, std::int64_t sizeU, std::int64_t,
                               std::int64_t attributes, std::int64_t crc, const std::string& method,
                               TDateTime time) { listed[name] = {index, sizeU, attributes, crc, method, time}; };
  }

  TempDir dir;
  TSevenZip engine;
  TEventLog events;
  std::map<std::string, TListedEntry> listed;
};

TEST_F(SevenZipList, ReportsFoldersEmptyFilesAndFilesOfAnArchiveThePeerToolMade) {
  WriteFile(dir / "d/a.txt", "hello\n");
  WriteFile(dir / "d/empty", "");
  WriteFile(dir / "d/sub/x", "x");
  // The tool stores d/sub together with its file x, so the archive holds four items.
  ASSERT_EQ(RunCommand("cd " + ShellQuote(dir.Path()) + " && 7z a -t7z x.7z d/a.txt d/empty d/sub").exitCode, 0);
  engine.SZFileName = dir / "x.7z";
  // A stale entry shows that List replaces Files instead of adding to it.
  engine.Files = {"left over"};

  ASSERT_EQ(engine.List(), 4);
  EXPECT_EQ(engine.NumberOfFiles, 4);
  std::sort(engine.Files.begin(), engine.Files.end());
  // Files gives the folder a trailing "/", while OnListfile names it without one. The names are
  // sorted because the order is not fixed.
  EXPECT_EQ(engine.Files, (std::vector<std::string>{"d/a.txt", "d/empty", "d/sub/", "d/sub/x"}));
  ASSERT_EQ(listed.size(), 4u);
  // A folder and an empty file have no coding method, shown as "None".
  EXPECT_EQ(listed["d/sub"].method, "None");
  EXPECT_EQ(listed["d/empty"].method, "None");
  EXPECT_EQ(listed["d/a.txt"].method.rfind("LZMA", 0), 0u);
  EXPECT_EQ(listed["d/a.txt"].sizeU, 6);
  EXPECT_EQ(listed["d/a.txt"].crc, 0x363A3020);
  // The CRC-32 of no data is 0.
  EXPECT_EQ(listed["d/empty"].crc, 0);
  EXPECT_NE(listed["d/sub"].attributes & platform::kAttrDirectory, 0);
  // The listed time must be within one second of the file's modification time.
  EXPECT_NEAR(listed["d/a.txt"].time, platform::GetFileFacts(dir / "d/a.txt")->lastWrite, platform::kOneSecond);
  EXPECT_TRUE(events.messages.empty());
}

TEST_F(SevenZipList, ReadsBackWhatAddWrote) {
  const std::string name = dir / "src/Ünïcode 😀.txt";
  WriteFile(name, "abc");
  engine.Files = {name};
  engine.SZFileName = dir / "own.7z";
  ASSERT_EQ(engine.Add(), 0);
  ASSERT_EQ(engine.List(), 1);
  // Files holds the stored name, which is the path without its leading "/".
  EXPECT_EQ(engine.Files, std::vector<std::string>{name.substr(1)});
}

// Linux names need not be UTF-8: the peer tool keeps their bytes, and both
// engines show such a name alike.
TEST_F(SevenZipList, NameThatIsNotUtf8KeepsItsBytesAndReadsLikeAZipName) {
  // Both names hold bytes that are not valid UTF-8.
  const std::vector<std::string> names = {"caf\xE9.txt", "\xD0\xBA\xE9\xD0.txt"};
  for (const auto& name : names) {
    WriteFile(dir / ("src/" + name), name);
    engine.Files.push_back(dir / ("src/" + name));
  }
  engine.SZFileName = dir / "own.7z";
  ASSERT_EQ(engine.Add(), 0);
  ASSERT_EQ(RunCommand("7z x -bd -o" + ShellQuote(dir / "out") + " " + ShellQuote(dir / "own.7z")).exitCode, 0);
  const std::string extracted = dir / ("out" + dir.Path() + "src/");
  // Each file's content is its own name, so matching content after extraction shows that the name
  // bytes were kept.
  for (const auto& name : names) EXPECT_EQ(testsupport::ReadFile(extracted + name), name);

  ASSERT_EQ(RunCommand("cd " + ShellQuote(dir / "src") + " && 7z a -bd " + ShellQuote(dir / "peer.7z") + " *").exitCode, 0);
  engine.SZFileName = dir / "peer.7z";
  ASSERT_EQ(engine.List(), 2);
  std::sort(engine.Files.begin(), engine.Files.end());
  // Listing the tool's archive shows each name after ArchiveNameToUtf8, and the zip engine decodes
  // the same bytes to the same text.
  const std::vector<std::string> shown = {platform::ArchiveNameToUtf8(names[0]), platform::ArchiveNameToUtf8(names[1])};
  EXPECT_EQ(engine.Files, shown);
  TZipHeaderInfo zipEntry;
  zipformat::SetStoredName(zipEntry, "", names[1]);
  EXPECT_EQ(zipformat::DecodedName(zipEntry), shown[1]);
}

TEST_F(SevenZipList, APasswordEnciphersDataAndWithTheOptionNames) {
  WriteFile(dir / "src/secret.txt", "secret content");
  engine.Files = {dir / "src/secret.txt"};
  engine.SZFileName = dir / "locked.7z";
  engine.Password = "pass word";
  engine.AddOptions = AddSolid | AddEncryptFilename;
  ASSERT_EQ(engine.Add(), 0);

  const std::string archive = ShellQuote(engine.SZFileName);
  // The names are enciphered, so even listing with a wrong password fails.
  EXPECT_NE(RunCommand("7z l -p" + ShellQuote("wrong") + " " + archive).exitCode, 0);
  EXPECT_EQ(RunCommand("7z t -p" + ShellQuote("pass word") + " " + archive).exitCode, 0);
  EXPECT_EQ(engine.List(), 1);
  engine.Password.clear();
  // Without the password List cannot read the archive and returns -1.
  EXPECT_EQ(engine.List(), -1);
}

TEST_F(SevenZipList, AFileThatIsNoArchiveIsNotFound) {
  WriteFile(dir / "plain.7z", "this is not an archive");
  for (const std::string& path : {dir / "plain.7z", dir / "missing.7z"}) {
    SCOPED_TRACE(path);
    events.messages.clear();
    engine.SZFileName = path;
    engine.Files = {"left over"};
    // A file that is not an archive and a missing file fail alike: -1, NumberOfFiles -1, Files
    // emptied, and one "File not found" message with code 1 and the path.
    EXPECT_EQ(engine.List(), -1);
    EXPECT_EQ(engine.NumberOfFiles, -1);
    EXPECT_TRUE(engine.Files.empty());
    ASSERT_EQ(events.messages.size(), 1u);
    EXPECT_EQ(events.messages[0].code, 1);
    EXPECT_EQ(events.messages[0].text, "File not found");
    EXPECT_EQ(events.messages[0].fileName, path);
  }
}

}  // namespace
