/*
 * Tests TSevenZip::Add. Each test sets the engine's entries and options on a shared fixture, runs
 * Add, and then checks its return value and error codes, the events the log recorded, the files
 * left in the archive folder, and what the command-line tool reports about the archive. Some tests
 * inject open failures, file size limits, a cancel or throwing handlers to drive the failure
 * paths.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <set>
#include <string>
#include <thread>

#include "SevenZipTestSupport.h"
#include "engines/sevenzip/SevenZip.h"
#include "platform/FileSearch.h"
#include "platform/InputFile.h"
#include "support/RandomBytes.h"
#include "support/ScopedFileSizeLimit.h"
#include "support/ScopedUmask.h"
#include "support/TempDir.h"

using namespace sevenziptest;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

// A stored name is the full path without its leading "/".
std::string Stored(const std::string& path) { return path.substr(1); }

// The fixture's files are: report.txt at 20003 bytes, noise.bin at 30000 random bytes, README at
// 12, empty.txt at 0, sub/inner.txt at 6 and single.dat at 11. Every test starts with a solid
// archive named Data01.7z.
class SevenZipAdd : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteFile(source / "docs/report.txt", std::string(20000, 'r') + "end");
    WriteFile(source / "docs/noise.bin", testsupport::RandomBytes(30000));
    WriteFile(source / "docs/README", "no extension");
    WriteFile(source / "docs/empty.txt", "");
    WriteFile(source / "docs/sub/inner.txt", "inside");
    WriteFile(source / "single.dat", "single file");
    engine.SZFileName = archiveFolder / "Data01.7z";
    engine.AddOptions = AddSolid;
    events.Attach(engine);
  }
  // Clears any injected open failure, so a test that sets one does not affect later tests.
  void TearDown() override { platform::SetOpenFailureForTesting({}); }

  TempDir source;
  TempDir archiveFolder;
  TSevenZip engine;
  TEventLog events;
};

TEST_F(SevenZipAdd, WritesArchivesThatThePeerToolAcceptsAtEveryLevel) {
  engine.Files = {source / "docs/*.*", source / "single.dat"};
  for (const unsigned level : {0u, 1u, 5u, 9u}) {
    SCOPED_TRACE("level " + std::to_string(level));
    // The log is replaced and attached again, so its records cover only this level's Add.
    events = {};
    events.Attach(engine);
    engine.LZMACompressStrength = level;
    engine.SZFileName = archiveFolder / ("Level" + std::to_string(level) + ".7z");

    ASSERT_EQ(engine.Add(), 0);
    EXPECT_TRUE(TestWithTool(engine.SZFileName));
    const TToolListing listing = ListWithTool(engine.SZFileName);
    // Level 0 stores each file as it is; the others make one solid block.
    EXPECT_EQ(listing.archive.at("Solid"), level == 0 ? "-" : "+");
    const std::map<std::string, std::uint64_t> expectedFiles = {
        {Stored(source / "docs/report.txt"), 20003}, {Stored(source / "docs/noise.bin"), 30000},
        {Stored(source / "docs/README"), 12},        {Stored(source / "docs/empty.txt"), 0},
        {Stored(source / "single.dat"), 11}};
    for (const auto& [path, size] : expectedFiles) {
      ASSERT_TRUE(listing.items.count(path)) << path;
      EXPECT_EQ(listing.items.at(path).size, size) << path;
      EXPECT_FALSE(listing.items.at(path).isFolder) << path;
    }
    for (const std::string folder : {"docs", "docs/sub"}) {
      ASSERT_TRUE(listing.items.count(Stored(source / folder))) << folder;
      EXPECT_TRUE(listing.items.at(Stored(source / folder)).isFolder);
    }
    // That makes 5 files plus the folders docs and docs/sub, 7 items in all. inner.txt is absent
    // because "*.*" lists docs/sub without entering it.
    EXPECT_EQ(listing.items.size(), expectedFiles.size() + 2) << "the scan does not enter docs/sub";
    const std::string method = listing.items.at(Stored(source / "docs/report.txt")).method;
    // An rfind at position 0 returning 0 means the method name starts with the given text.
    EXPECT_EQ(method.rfind(level == 0 ? "Copy" : "LZMA", 0), 0u) << method;

    // One announcement of the total, 20003 + 30000 + 12 + 11 = 50026 bytes. The empty file adds 0.
    EXPECT_EQ(events.preProgress, std::vector<std::int64_t>{20003 + 30000 + 12 + 11});
    // Every file is announced once, also the empty one; folders are not.
    std::multiset<std::string> announced;
    for (const std::string& path : events.addedFiles) announced.insert(Stored(path));
    std::multiset<std::string> files;
    for (const auto& [path, size] : expectedFiles) files.insert(path);
    EXPECT_EQ(announced, files);
    EXPECT_FALSE(events.progress.empty());
    EXPECT_TRUE(events.messages.empty());
  }
}

TEST_F(SevenZipAdd, KeepsUnixPermissionsAndNamesOutsideAscii) {
  const std::string name = source / "Ünïcode 😀 файл.txt";
  WriteFile(name, "text");
  engine.Files = {name};
  ASSERT_EQ(engine.Add(), 0);
  const TToolListing listing = ListWithTool(engine.SZFileName);
  ASSERT_TRUE(listing.items.count(Stored(name))) << "the character above U+FFFF must survive";
  // The archive keeps the file's Unix mode of rw-r--r--.
  EXPECT_EQ(listing.items.at(Stored(name)).attributes, "A -rw-r--r--");
}

TEST_F(SevenZipAdd, StoresALockedFileEmptyReportsItAndGoesOn) {
  const std::string locked = source / "docs/noise.bin";
  // Opening noise.bin now fails, which stands for a file another process holds.
  platform::SetOpenFailureForTesting([&](const std::string& path) { return path == locked; });
  engine.Files = {locked, source / "docs/report.txt"};

  // The unreadable file does not fail the run: it is stored with size 0 and reported once with
  // kCouldNotReadFile and EACCES, and the other file is stored in full.
  ASSERT_EQ(engine.Add(), 0);
  EXPECT_TRUE(TestWithTool(engine.SZFileName));
  const TToolListing listing = ListWithTool(engine.SZFileName);
  EXPECT_EQ(listing.items.at(Stored(locked)).size, 0u);
  EXPECT_EQ(listing.items.at(Stored(source / "docs/report.txt")).size, 20003u);
  ASSERT_EQ(events.messages.size(), 1u);
  EXPECT_EQ(events.messages[0].code, TSevenZip::kCouldNotReadFile);
  EXPECT_EQ(events.messages[0].fileName, locked);
  EXPECT_EQ(engine.SystemErrorCode, EACCES);
}

// The run lets the window process messages from these events, which must
// therefore never come from the library's threads, also while it codes
// several solid blocks (one per kind of file) on several threads.
TEST_F(SevenZipAdd, RaisesEveryEventOnTheCallingThread) {
  const std::string locked = source / "docs/report.txt";
  platform::SetOpenFailureForTesting([&](const std::string& path) { return path == locked; });
  for (const char* kind : {"bin", "log"}) {
    // Two random files of 3 << 20 = 3145728 bytes each, with different extensions, so there is
    // more than one kind of file to code.
    WriteFile(source / (std::string("docs/large.") + kind), testsupport::RandomBytes(3 << 20, kind[0]));
  }
  engine.Files = {source / "docs/*.*"};
  engine.LZMACompressStrength = 1;  // the fast level reports from the coder threads
  const std::thread::id caller = std::this_thread::get_id();
  std::set<std::string> eventsOnOtherThreads;
  int eventCount = 0;
  // Counts every event and records its name when it runs on any thread but the caller's.
  const auto check = [&](const char* event) {
    ++eventCount;
    if (std::this_thread::get_id() != caller) eventsOnOtherThreads.insert(event);
  };
  engine.OnSetAddName = [&](unsigned, std::string&) { check("OnSetAddName"); };
  engine.OnAddfile = [&](const std::string&, std::int64_t) { check("OnAddfile"); };
  engine.OnProgress = [&](const std::string&, std::int64_t, std::int64_t) { check("OnProgress"); };
  engine.OnMessage = [&](int, const std::string&, const std::string&) { check("OnMessage"); };

  ASSERT_EQ(engine.Add(), 0);
  EXPECT_GT(eventCount, 0);
  // The locked report.txt also raises OnMessage, so the message event is part of the check.
  EXPECT_EQ(eventsOnOtherThreads, std::set<std::string>{});
}

TEST_F(SevenZipAdd, NothingToAddLeavesNoFile) {
  // Both an empty list and a list with only a missing file and an empty wildcard leave nothing to
  // add.
  for (const std::vector<std::string>& files :
       {std::vector<std::string>{}, std::vector<std::string>{source / "missing.txt", source / "nothing/*.*"}}) {
    events = {};
    events.Attach(engine);
    engine.Files = files;
    EXPECT_EQ(engine.Add(), -1);
    ASSERT_EQ(events.messages.size(), 1u);
    EXPECT_EQ(events.messages[0].code, 10);
    EXPECT_EQ(events.messages[0].text, "No files to add");
    EXPECT_EQ(events.messages[0].fileName, "");
    EXPECT_EQ(engine.ErrorCode, 10);
    // The total is still announced once, as 0.
    EXPECT_EQ(events.preProgress, std::vector<std::int64_t>{0});
    // An empty file is no archive a tool could open.
    EXPECT_TRUE(platform::ListFolder(archiveFolder.Path()).empty());
  }
}

TEST_F(SevenZipAdd, CancelReportsOnceAndStopsTheUpdate) {
  WriteFile(source / "big.bin", testsupport::RandomBytes(2 << 20));
  engine.Files = {source / "big.bin"};
  // The handler cancels at the first progress report, which the 2 MiB file is sure to produce.
  engine.OnProgress = [this](const std::string&, std::int64_t, std::int64_t) { engine.Cancel(); };

  EXPECT_NE(engine.Add(), 0);
  ASSERT_EQ(events.messages.size(), 1u);
  EXPECT_EQ(events.messages[0].code, 6);
  EXPECT_EQ(events.messages[0].text, "User canceled operation");
  EXPECT_EQ(engine.ErrorCode, 6);

  // What was written is gone, under either name.
  EXPECT_TRUE(platform::ListFolder(archiveFolder.Path()).empty());

  // The flag is cleared: the next Add runs to the end.
  engine.OnProgress = nullptr;
  events.messages.clear();
  EXPECT_EQ(engine.Add(), 0);
  EXPECT_TRUE(events.messages.empty());
}

TEST_F(SevenZipAdd, WritesOneFileWithoutVolumesAndNumberedVolumesWithThem) {
  // With umask 022 a new file would usually be rw-r--r--, so finding 0600 shows the archive sets
  // its own mode.
  const testsupport::ScopedUmask usualUmask(022);
  engine.Files = {source / "docs/noise.bin"};
  ASSERT_EQ(engine.Add(), 0);
  const auto single = platform::ListFolder(archiveFolder.Path());
  ASSERT_EQ(single.size(), 1u);
  EXPECT_EQ(single[0].name, "Data01.7z");
  EXPECT_EQ(testsupport::PermissionsOf((archiveFolder / "Data01.7z").c_str()), 0600u);

  engine.SZFileName = archiveFolder / "Split.7z";
  // 30000 random bytes in volumes of 10000 bytes need four numbered parts, and every part except
  // the last is exactly 10000 bytes.
  engine.VolumeSize = 10000;
  ASSERT_EQ(engine.Add(), 0);
  std::vector<std::string> names;
  for (const auto& entry : platform::ListFolder(archiveFolder.Path(), "Split*")) {
    names.push_back(entry.name);
    EXPECT_EQ(testsupport::PermissionsOf((archiveFolder / entry.name).c_str()), 0600u) << entry.name;
  }
  EXPECT_EQ(names, (std::vector<std::string>{"Split.7z.001", "Split.7z.002", "Split.7z.003", "Split.7z.004"}));
  EXPECT_EQ(ReadFile(archiveFolder / "Split.7z.001").size(), 10000u);
  // The tool is given the first part and reads the others from it.
  EXPECT_TRUE(TestWithTool(archiveFolder / "Split.7z.001"));
}

TEST_F(SevenZipAdd, AnArchiveThatCannotBeCreatedIsAnError) {
  engine.Files = {source / "single.dat"};
  engine.SZFileName = archiveFolder / "no/such/folder/Data01.7z";
  // Failing to create the archive file throws with ENOENT, and no message event is raised.
  EXPECT_THROW(engine.Add(), ESevenZipException);
  EXPECT_EQ(engine.SystemErrorCode, ENOENT);
  EXPECT_TRUE(events.messages.empty());
}

TEST_F(SevenZipAdd, AFailedWriteIsReportedAndLeavesNoFile) {
  engine.Files = {source / "docs/noise.bin"};
  {
    // No file of this process may grow past 10 000 bytes meanwhile.
    const testsupport::ScopedFileSizeLimit limit(10000);
    EXPECT_NE(engine.Add(), 0);
  }
  ASSERT_EQ(events.messages.size(), 1u);
  EXPECT_EQ(events.messages[0].code, TSevenZip::kCouldNotWriteArchive);
  // The write past the limit fails with EFBIG, and BytesWritten counts at least the 10000 bytes
  // that got through.
  EXPECT_EQ(engine.SystemErrorCode, EFBIG);
  EXPECT_GE(engine.BytesWritten, 10000u);
  EXPECT_TRUE(platform::ListFolder(archiveFolder.Path()).empty());
}

// A file already at the archive's name is never overwritten. The finished archive is kept under
// another name beside it, and Add throws with a message ending in that name.
TEST_F(SevenZipAdd, AFinishedArchiveNeverReplacesAFileOfItsNameAndIsKeptBesideIt) {
  WriteFile(engine.SZFileName, "another program's");
  engine.Files = {source / "single.dat"};
  try {
    engine.Add();
    ADD_FAILURE() << "the name was taken";
  } catch (const ESevenZipException& error) {
    const std::string message = error.what();
    // The kept path is the last word of the message.
    const auto kept = message.substr(message.rfind(' ') + 1);
    EXPECT_EQ(message, "The archive could not be named " + engine.SZFileName + " (File exists); it is kept as " + kept);
    EXPECT_TRUE(kept.starts_with(archiveFolder / "Data01-") && kept.ends_with(".7z")) << kept;
    EXPECT_TRUE(TestWithTool(kept));
  }
  EXPECT_EQ(ReadFile(engine.SZFileName), "another program's");
  // The folder holds the untouched file and the kept archive.
  EXPECT_EQ(platform::ListFolder(archiveFolder.Path()).size(), 2u);
}

TEST_F(SevenZipAdd, AnExceptionOfAHandlerAbandonsTheUpdateAndReachesTheCaller) {
  engine.Files = {source / "docs/report.txt"};
  engine.OnProgress = [](const std::string&, std::int64_t, std::int64_t) { throw std::runtime_error("handler"); };
  // An exception thrown by a handler leaves Add unchanged, and a later Add without that handler
  // runs to the end.
  EXPECT_THROW(engine.Add(), std::runtime_error);
  engine.OnProgress = nullptr;
  EXPECT_EQ(engine.Add(), 0);
}

}  // namespace
