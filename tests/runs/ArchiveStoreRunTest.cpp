#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "runs/ArchiveNaming.h"
#include "runs/ArchiverFixture.h"
#include "runs/FileCollection.h"
#include "support/RandomBytes.h"
#include "support/RefusedModeChange.h"

namespace {

using testsupport::RunCommand;
using testsupport::ShellQuote;
using testsupport::WriteFile;

constexpr std::int64_t kMB = 1048576;
constexpr int kEngines[] = {kArchiverZip, kArchiverSevenZip};

// The entry names of an archive of either kind, as 7z lists them.
std::set<std::string> EntryNames(const std::string& archivePath) {
  const auto list = RunCommand("7z l -slt " + ShellQuote(archivePath));
  EXPECT_EQ(list.exitCode, 0) << list.output;
  std::set<std::string> names;
  const std::string key = "\nPath = ";
  for (auto at = list.output.find(key); at != std::string::npos; at = list.output.find(key, at + 1)) {
    const auto start = at + key.size();
    names.insert(list.output.substr(start, list.output.find('\n', start) - start));
  }
  names.erase(archivePath);  // 7z names the archive itself first
  return names;
}

// Stands for a connection that brought the given copies.
class StagedCopies : public IRemoteFetch {
 public:
  explicit StagedCopies(std::vector<std::string> copies) : copies_(std::move(copies)) {}
  void FetchRemoteFiles(TFetchContext&) override { fetched_ = copies_; }
  const std::optional<std::vector<std::string>>& FetchedFiles() const override { return fetched_; }
  void ForgetFetchedFiles() override { fetched_.reset(); }

 private:
  std::vector<std::string> copies_;
  std::optional<std::vector<std::string>> fetched_;
};

class ArchiveStoreRunTest : public ArchiverFixture {
 protected:
  // A fresh archive folder and archiver for the engine given.
  TArchiver& Fresh(int type) {
    std::filesystem::remove_all(archive);
    mkdir(archive.c_str(), 0700);
    Remake();
    TArchiver& archiver = Archiver();
    archiver.Settings.ArchiverType = type;
    return archiver;
  }
  bool Exists(const std::string& path) const { return platform::GetFileFacts(path).has_value(); }
};

TEST_F(ArchiveStoreRunTest, TheNewestArchiveOutlivesARunThatArchivesNothing) {
  for (const int type : kEngines) {
    SCOPED_TRACE(type);
    std::filesystem::remove_all(dir / "unplugged");
    TArchiver& archiver = Fresh(type);
    const std::string extension = ArchiveExtension(type);
    // One backup larger than the whole allowance, as the first start sets it.
    PlaceArchive("Data01" + extension, now - 1);
    ASSERT_EQ(truncate((archive + "Data01" + extension).c_str(), 15 * kMB), 0);
    archiver.Settings.SpaceAllowanceMB = 10;
    archiver.Settings.GrowthUnit = kGrowthPercent;
    archiver.Settings.GrowthValue = 2;
    archiver.Sources = {dir / "unplugged/*.*"};

    archiver.RunArchive("disk gone");
    EXPECT_EQ(archiver.LastRun().Outcome(), TRunOutcome::NoArchive);
    EXPECT_EQ(platform::GetFileFacts(archive + "Data01" + extension)->size, static_cast<std::uint64_t>(15 * kMB));
    EXPECT_TRUE(Exists(archive + "Data02.log"));

    // Back again: the new archive is made beside the old one, and only the
    // run after it, with a newer backup there, lets the old one go.
    WriteFile(dir / "unplugged/a.txt", "a");
    archiver.RunArchive("back");
    EXPECT_EQ(archiver.LastRun().Outcome(), TRunOutcome::Archived);
    EXPECT_TRUE(Exists(archive + "Data02" + extension));
    EXPECT_EQ(platform::GetFileFacts(archive + "Data01" + extension)->size, static_cast<std::uint64_t>(15 * kMB));
    archiver.RunArchive("next");
    EXPECT_EQ(archiver.LastRun().Outcome(), TRunOutcome::Archived);
    EXPECT_LT(platform::GetFileFacts(archive + "Data01" + extension)->size, static_cast<std::uint64_t>(kMB));
    EXPECT_TRUE(Exists(archive + "Data02" + extension));
  }
}

TEST_F(ArchiveStoreRunTest, AnArchiveFolderAmongTheSourcesIsNotPackedAgain) {
  const std::string data = dir / "data/";
  const std::string store = data + "Backups/Nolt2/";
  WriteFile(data + "docs/report.txt", testsupport::RandomBytes(100000, 7));
  mkdir(store.c_str(), 0700);
  // The same folder by another path too.
  ASSERT_EQ(symlink(store.c_str(), (data + "linked").c_str()), 0);
  for (const int type : kEngines) {
    SCOPED_TRACE(type);
    std::filesystem::remove_all(store);
    // What the user keeps there stays: a file of the same base name, and a
    // "tmp" that is not the program's. A marked staging folder is the program's.
    WriteFile(store + "notes.txt", "mine");
    WriteFile(store + "Data01.txt", "mine too");
    WriteFile(store + "tmp/mine.txt", "my own tmp");
    WriteFile(store + "tmp2/srv/old.txt", "a fetched copy of an earlier run");
    WriteFile(store + "tmp2/.nolt2-staging", "");
    Remake();
    TArchiver& archiver = Archiver();
    archiver.Settings.ArchiverType = type;
    archiver.Settings.ArchiveFolder = store;
    archiver.Sources = {data + "*/*.*", data + "linked/*.*"};

    std::vector<std::uint64_t> sizes;
    for (int run = 1; run <= 4; ++run) {
      archiver.RunArchive("run");
      EXPECT_EQ(archiver.LastRun().Outcome(), TRunOutcome::Archived) << run;
      const std::string base = store + ArchiveBaseName(run);
      const std::string log = testsupport::ReadFile(base + ".log");
      EXPECT_EQ(log.find("Error"), std::string::npos) << log;
      sizes.push_back(platform::GetFileFacts(base + ArchiveExtension(type))->size);
    }
    EXPECT_LT(sizes.back(), sizes.front() + 1024);
    const std::string inStore = store.substr(1);
    const std::string linked = data.substr(1) + "linked/";
    EXPECT_EQ(EntryNames(store + "Data04" + ArchiveExtension(type)),
              (std::set<std::string>{data.substr(1) + "docs/report.txt", inStore + "notes.txt",
                                     inStore + "Data01.txt", inStore + "tmp/mine.txt", linked + "notes.txt",
                                     linked + "Data01.txt"}));
  }
}

TEST_F(ArchiveStoreRunTest, FetchedCopiesAreExcludedByTheirRemotePath) {
  const std::string copyA = archive + "tmp/srv/data/a.txt";
  const std::string copyB = archive + "tmp/srv/data/b.dat";
  struct Case {
    int type;
    const char* masks;
    std::set<std::string> remoteKept;
  };
  // A mask for the user's temporary folders (the test's own folders lie in
  // /tmp, hence no plain "*/tmp/*"). The 7-Zip list takes fetched files
  // unfiltered.
  const Case cases[] = {
      {kArchiverZip, "*/tmp/s*", {copyA, copyB}},
      {kArchiverSevenZip, "*/tmp/s*", {copyA, copyB}},
      {kArchiverZip, "*.dat", {copyA}},
      {kArchiverZip, "/srv/data/a.*", {copyB}},
      {kArchiverSevenZip, "*.dat", {copyA, copyB}},
  };
  WriteFile(source + "tmp/scratch.txt", "the user's own temporary file");
  WriteFile(source + "keep.txt", "k");
  StagedCopies remote({copyA, copyB});
  options.RemoteFetch = &remote;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.type) + " " + c.masks);
    TArchiver& archiver = Fresh(c.type);
    WriteFile(copyA, "a");
    WriteFile(copyB, "b");
    archiver.Settings.ExcludeMasks = c.masks;
    archiver.Sources = {source + "*/*.*"};
    archiver.Remote = {"/srv/data/*"};
    archiver.RunArchive("remote");

    std::set<std::string> expected{source.substr(1) + "keep.txt"};
    if (std::string(c.masks) != "*/tmp/s*") expected.insert(source.substr(1) + "tmp/scratch.txt");
    for (const auto& copy : c.remoteKept) expected.insert(copy.substr(1));
    EXPECT_EQ(EntryNames(archive + "Data01" + ArchiveExtension(c.type)), expected);
  }
}

// The remote names are two more strings for every fetched file, held through
// the packing: without a mask they would serve nothing.
TEST_F(ArchiveStoreRunTest, FetchedCopiesGetRemoteNamesOnlyForMasksToMatch) {
  const std::vector<std::string> copies{archive + "tmp/srv/data/a.txt", archive + "tmp/srv/data/b.dat"};
  ArchiverSettings settings;
  settings.ArchiveFolder = archive;
  const TCollectionProgress quiet{[](int, int) {}, [](std::int64_t) {}, [] {}, [](const TUnreadableFolder&) {}};

  // Nor are the copies themselves copied: the writer reads the fetch's list.
  const TZipFileLists unmasked = CollectForZip({}, copies, settings, quiet);
  EXPECT_TRUE(unmasked.FilesList.empty());
  EXPECT_TRUE(unmasked.ExclusionNames.empty());

  settings.ExcludeMasks = "*.tmp";
  const TZipFileLists masked = CollectForZip({}, copies, settings, quiet);
  EXPECT_TRUE(masked.FilesList.empty());
  EXPECT_EQ(masked.ExclusionNames, (std::unordered_map<std::string, std::string>{
                                       {copies[0], "/srv/data/a.txt"}, {copies[1], "/srv/data/b.dat"}}));
}

TEST_F(ArchiveStoreRunTest, ADiskThatKeepsNoModesStillTakesArchiveAndLog) {
  WriteFile(source + "a.txt", "a");
  for (const int type : kEngines) {
    SCOPED_TRACE(type);
    Fresh(type);
    const testsupport::RefusedModeChange fat;
    Archiver().RunArchive("fat");
    EXPECT_EQ(Archiver().LastRun().Outcome(), TRunOutcome::Archived);
    EXPECT_EQ(EntryNames(archive + "Data01" + ArchiveExtension(type)),
              (std::set<std::string>{source.substr(1) + "a.txt"}));
    EXPECT_NE(ReadLog("Data01.log").find("Found 0 errors!"), std::string::npos);
  }
}

}  // namespace
