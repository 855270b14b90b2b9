#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "platform/FileSearch.h"
#include "runs/ArchiverFixture.h"

namespace {

using testsupport::ReadFile;
using testsupport::WriteFile;
using Lines = std::vector<std::string>;

// Hands the run the copies of an earlier download without connecting anywhere.
class ListedCopies : public IRemoteFetch {
 public:
  explicit ListedCopies(std::vector<std::string> copies) : copies_(std::move(copies)) {}
  void FetchRemoteFiles(TFetchContext&) override {}
  const std::optional<std::vector<std::string>>& FetchedFiles() const override { return copies_; }
  void ForgetFetchedFiles() override { copies_.reset(); }

 private:
  std::optional<std::vector<std::string>> copies_;
};

class MissedSourcesTest : public ArchiverFixture {
 protected:
  // One run with the engine; its log.
  std::string RunWith(int archiverType, const SourceList& sources) {
    Remake();
    view.onProcessMessages = onProcessMessages;
    TArchiver& archiver = Archiver();
    archiver.Settings.ArchiverType = archiverType;
    archiver.Sources = sources;
    archiver.RunArchive("missed");
    return ReadFile(archiver.LastRun().LogPath());
  }
  // The lines the log viewer shows as failures, sorted: the engines pack in
  // different orders.
  static Lines FailureLines(const std::string& log) {
    Lines failures;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (line.find(" - Not found") != std::string::npos || line.find(" - Error") != std::string::npos) {
        failures.push_back(line);
      }
    }
    std::sort(failures.begin(), failures.end());
    return failures;
  }
  TRunOutcome Outcome() { return Archiver().LastRun().Outcome(); }

  std::function<void()> onProcessMessages;
};

TEST_F(MissedSourcesTest, WhatCannotBeStoredIsReportedAndCountedByBothEngines) {
  WriteFile(source + "a.txt", "a");
  ASSERT_EQ(mkfifo((source + "fifo.txt").c_str(), 0600), 0);
  ASSERT_EQ(symlink((dir / "nowhere").c_str(), (source + "dangling.txt").c_str()), 0);
  // A file the server did not have leaves a name in the list of copies.
  const std::string notFetched = archive + "tmp/srv/data/missing.bin";
  ListedCopies remote({notFetched});
  options.RemoteFetch = &remote;
  // Deleted once collected, before the engine comes to it.
  const std::string late = source + "late.txt";
  onProcessMessages = [&] {
    const bool collected = std::any_of(view.statuses.begin(), view.statuses.end(), [](const auto& status) {
      return status.text.starts_with("Скарине на файловете за архивиране... (");
    });
    if (collected) unlink(late.c_str());
  };

  for (const int type : {kArchiverZip, kArchiverSevenZip}) {
    SCOPED_TRACE(type);
    WriteFile(late, "gone before it is packed");
    const std::string log = RunWith(type, {source + "*.txt"});
    EXPECT_EQ(FailureLines(log), (Lines{notFetched + " - Not found", source + "dangling.txt - Not found",
                                        source + "fifo.txt - Not found", late + " - Not found"}))
        << log;
    EXPECT_NE(log.find("\r\n\r\nFound 4 errors!\r\n"), std::string::npos) << log;
    EXPECT_EQ(view.LastStatus().text, "В архива са добавени 1 файла, но има 4 грешки!");
    EXPECT_EQ(Outcome(), TRunOutcome::ArchivedWithErrors);
  }
}

TEST_F(MissedSourcesTest, ASourceThatIsMissingOrCannotBeReadFailsTheRunForBothEngines) {
  WriteFile(source + "a.txt", "a");
  WriteFile(source + "locked/b.txt", "b");
  const std::string notes = dir / "notes/";
  WriteFile(notes + "2026/n.txt", "n");
  // Root reads every folder whatever its rights: the refusal comes from the seam.
  platform::SetFolderReadFailureForTesting(
      [&](const std::string& folder) { return folder == source + "locked/" ? EACCES : 0; });
  const std::string unplugged = dir / "media/rv-usb/Documents/";
  const struct {
    SourceList sources;
    Lines failures;
    TRunOutcome outcome;
  } cases[] = {
      // A disk that is not plugged in.
      {{source + "*.*", unplugged + "*/*.*"}, {unplugged + " - Not found"}, TRunOutcome::ArchivedWithErrors},
      // A sub-folder the user may not read.
      {{source + "*/*.*"},
       {source + "locked/ - Error: " + std::strerror(EACCES)},
       TRunOutcome::ArchivedWithErrors},
      // A file named without a wildcard that is gone.
      {{source + "*.*", source + "thesis.odt"}, {source + "thesis.odt - Not found"}, TRunOutcome::ArchivedWithErrors},
      // A folder that is there and simply holds no match is no failure, nor a
      // named file that only some folders under the marker hold.
      {{source + "*.none", notes + "*/n.txt", source + "*.*"}, {}, TRunOutcome::Archived},
  };
  for (const auto& c : cases) {
    for (const int type : {kArchiverZip, kArchiverSevenZip}) {
      SCOPED_TRACE(c.sources.back() + " " + std::to_string(type));
      const std::string log = RunWith(type, c.sources);
      EXPECT_EQ(FailureLines(log), c.failures) << log;
      EXPECT_NE(log.find("Found " + std::to_string(c.failures.size()) + " errors!"), std::string::npos) << log;
      EXPECT_EQ(Outcome(), c.outcome);
      EXPECT_EQ(view.traySet, c.failures.empty() ? TrayIconSet::Normal : TrayIconSet::Attention);
    }
  }
  platform::SetFolderReadFailureForTesting(nullptr);
}

}  // namespace
