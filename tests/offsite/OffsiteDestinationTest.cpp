/*
 * Runs the same copy scenarios against every destination kind DestinationKinds lists, starting a
 * server for each test and skipping a kind whose programs are not installed. Results are checked
 * through what rclone lists and reads back at the destination, through the record written into
 * each archive's log, and through the ledger kept there for rotation. The refusing scenario uses a
 * second setting each kind gives, which must fail with the words that kind names. Two tests
 * outside the parameter set cover the progress bar on a plain folder and a WebDAV server that
 * takes no writes.
 */
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <set>
#include <thread>

#include "offsite/OffsiteFailure.h"
#include "offsite/OffsiteFixture.h"
#include "offsite/OffsiteLedger.h"
#include "runs/OffsiteText.h"
#include "runs/OffsiteLog.h"
#include "support/ScopedVariable.h"
#include "support/TempDir.h"

namespace {

using namespace std::chrono_literals;
using testsupport::ReadFile;
using Names = std::vector<std::string>;

class OffsiteDestinationTest : public ::testing::TestWithParam<TDestinationKind> {
 protected:
  void SetUp() override {
    // Missing returns text naming what is absent; empty means the kind can run.
    if (const std::string missing = GetParam().Missing(); !missing.empty()) GTEST_SKIP() << missing;
    // The server lives as long as the test, since the folder and its config outlive nothing it
    // needs.
    server_ = GetParam().Start(folder_);
  }

  // Looks up the record under the destination's Root in the archive's own log.
  bool Copied(int number, const std::string& setting) const {
    return ReadOffsiteRecord(folder_.LogOf(number), offsite::ParseDestination(setting)->Root, true).Copied;
  }

  TOffsiteFolder folder_;
  std::unique_ptr<TDestinationServer> server_;
};

TEST_P(OffsiteDestinationTest, CopiesEveryVolumeAndTheLogVerifiedAndRecordsIt) {
  // Two volumes plus the .zip, each of 300000 bytes, so five names are expected there with the log
  // and the record file, sorted.
  const std::string archive = folder_.AddArchive(1, 300000, 2);
  const std::string setting = server_->Setting();

  const auto outcome = folder_.Copy(setting);

  EXPECT_EQ(outcome.Failure, std::nullopt);
  EXPECT_EQ(outcome.Copied, 1);
  // Waiting counts the archives still left uncopied after the run.
  EXPECT_EQ(outcome.Waiting, 0u);
  EXPECT_EQ(folder_.ListDestination(setting), (Names{".nolt2-copies", "Data01.log", "Data01.z01", "Data01.z02", "Data01.zip"}));
  EXPECT_EQ(folder_.ReadDestination(setting, "Data01.zip"), ReadFile(archive));
  EXPECT_EQ(folder_.ReadDestination(setting, "Data01.z02"), ReadFile(folder_.ArchiveFolder() + "Data01.z02"));
  EXPECT_TRUE(Copied(1, setting));
  // Recorded: the next call has nothing to do.
  const auto again = folder_.Copy(setting);
  EXPECT_EQ(again.Copied, 0);
  EXPECT_EQ(again.Failure, std::nullopt);
}

TEST_P(OffsiteDestinationTest, AKillMidCopyLeavesNoFinalNameAndTheNextCopyFinishesIt) {
  folder_.AddArchive(1, 3 * 1024 * 1024);
  const std::string setting = server_->Setting();
  // The child writes one byte once bytes have moved; the parent waits on the read end for it.
  int moving[2];
  ASSERT_EQ(pipe(moving), 0);
  const pid_t copier = fork();
  if (copier == 0) {
    // Set in the child and again in the parent, so the group exists whichever runs first, before
    // the kill reaches the whole group and every process the copy started.
    setpgid(0, 0);
    // Slows the 3 MiB copy so the kill lands while a file is still moving.
    setenv("RCLONE_BWLIMIT", "256k", 1);
    // Once the first bytes are there, the copy is held until the kill.
    const offsite::TOffsiteDisplay display{[&](const std::string&, int position, int) {
                                             // Position 0 is shown before any byte moves, so it is
                                             // skipped.
                                             if (position == 0) return;
                                             (void)!write(moving[1], "m", 1);
                                             while (true) pause();
                                           },
                                           {}};
    offsite::CopyWaitingArchives(folder_.Job(setting), BuiltInOffsiteText(), display);
    // _exit leaves the child without running the parent's exit handlers.
    _exit(0);
  }
  setpgid(copier, copier);
  close(moving[1]);
  pollfd started{moving[0], POLLIN, 0};
  // Up to 60 seconds for the first progress step; the kill follows even on timeout.
  EXPECT_EQ(poll(&started, 1, 60000), 1) << "the copy never moved a byte";
  close(moving[0]);
  kill(-copier, SIGKILL);
  waitpid(copier, nullptr, 0);

  const Names listed = folder_.ListDestination(setting);
  EXPECT_EQ(std::count(listed.begin(), listed.end(), "Data01.zip"), 0);
  EXPECT_EQ(std::count(listed.begin(), listed.end(), "Data01.log"), 0);
  EXPECT_FALSE(Copied(1, setting));

  // The rerun must finish and leave exactly the three names, no leftover of the killed copy among
  // them.
  const auto outcome = folder_.Copy(setting);
  EXPECT_EQ(outcome.Failure, std::nullopt);
  EXPECT_EQ(outcome.Copied, 1);
  EXPECT_EQ(folder_.ListDestination(setting), (Names{".nolt2-copies", "Data01.log", "Data01.zip"}));
  EXPECT_EQ(folder_.ReadDestination(setting, "Data01.zip"), ReadFile(folder_.ArchiveFolder() + "Data01.zip"));
}

TEST_P(OffsiteDestinationTest, ARefusingDestinationIsACountedLineAndTheArchiveIsUntouched) {
  const std::string archive = folder_.AddArchive(1, 1024 * 1024);
  const std::string before = ReadFile(archive);
  // Each kind's refusing setting; an empty one means the kind could not set it up.
  const std::string setting = server_->RefusingSetting();
  if (setting.empty()) GTEST_SKIP() << "no small disk can be mounted here";

  const auto outcome = folder_.Copy(setting);

  ASSERT_TRUE(outcome.Failure.has_value());
  EXPECT_EQ(*outcome.Failure, server_->RefusalWords());
  // A refused copy leaves the archive waiting, counts one failure in its log and adds the failed
  // line naming the destination and the words.
  EXPECT_EQ(outcome.Waiting, 1u);
  const auto record = ReadOffsiteRecord(folder_.LogOf(1), offsite::ParseDestination(setting)->Root, true);
  EXPECT_EQ(record.Failures, 1);
  EXPECT_FALSE(record.Copied);
  EXPECT_NE(ReadFile(folder_.LogOf(1)).find(LogOffsiteFailedLine(offsite::ParseDestination(setting)->Root,
                                                                  server_->RefusalWords())),
            std::string::npos);
  EXPECT_EQ(ReadFile(archive), before);
}

// With two kept, copying Data03 removes Data01 there; files the ledger never listed stay, even one
// named Data07.zip.
TEST_P(OffsiteDestinationTest, TheRotationThereKeepsTheNewestVerifiedAndWhatOthersWrote) {
  const std::string setting = server_->Setting();
  folder_.AddArchive(1, 1000);
  folder_.AddArchive(2, 1000);
  ASSERT_EQ(folder_.Copy(setting, 2).Copied, 2);
  // Files the program did not write, one of them named as its archives are.
  testsupport::TempDir foreign;
  testsupport::WriteFile(foreign / "notes.txt", "mine");
  testsupport::WriteFile(foreign / "Data07.zip", "another program's");
  testsupport::RunCommand("rclone copy -- " + testsupport::ShellQuote(foreign.Path()) + " " +
                          testsupport::ShellQuote(setting));

  folder_.AddArchive(3, 1000);
  // Kept is 2 here, as in the first run.
  const auto outcome = folder_.Copy(setting, 2);

  EXPECT_EQ(outcome.Failure, std::nullopt);
  EXPECT_EQ(outcome.Copied, 1);
  EXPECT_EQ(folder_.ListDestination(setting), (Names{".nolt2-copies", "Data02.log", "Data02.zip", "Data03.log",
                                                     "Data03.zip", "Data07.zip", "notes.txt"}));
  // The ledger must list exactly the two kept stems, oldest first.
  const auto ledger = offsite::ParseLedger(folder_.ReadDestination(setting, offsite::kLedgerName));
  ASSERT_EQ(ledger.size(), 2u);
  EXPECT_EQ(ledger[0].Stem, "Data02");
  EXPECT_EQ(ledger[1].Stem, "Data03");
}

TEST(OffsiteProgressTest, TheBarFollowsTheBytesOfTheSetWhileAFileUploads) {
  TOffsiteFolder folder;
  folder.AddArchive(1, 3 * 1024 * 1024);
  const std::string destination = folder.Folder("second");
  std::filesystem::create_directory(destination);
  // At 1M per second a 3 MiB file takes several seconds, so several progress steps come during it.
  const testsupport::ScopedVariable slow("RCLONE_BWLIMIT", "1M");
  std::vector<std::pair<std::string, int>> shown;
  const offsite::TOffsiteDisplay display{[&](const std::string& text, int position, int maximum) {
                                           EXPECT_EQ(maximum, 1000);
                                           shown.emplace_back(text, position);
                                         },
                                         {}};

  const auto outcome = offsite::CopyWaitingArchives(folder.Job(destination), BuiltInOffsiteText(), display);

  // The failure text, if any, is printed when the count is wrong.
  ASSERT_EQ(outcome.Copied, 1) << outcome.Failure.value_or("");
  std::set<int> duringTheArchive;
  for (std::size_t n = 0; n < shown.size(); ++n) {
    // Positions may repeat but never go back.
    if (n > 0) EXPECT_GE(shown[n].second, shown[n - 1].second);
    if (shown[n].first.find("Data01.zip") != std::string::npos) duringTheArchive.insert(shown[n].second);
  }
  // Several steps within the one large file, none past its share of the set.
  EXPECT_GE(duringTheArchive.size(), 3u);
  // The archive's steps start the bar at 0 and stay below the 1000 the whole set reaches.
  EXPECT_EQ(*duringTheArchive.begin(), 0);
  EXPECT_LT(*duringTheArchive.rbegin(), 1000);
}

TEST(OffsiteReadOnlyTest, AWebDavServerThatTakesNoWritesIsNamedAsSuchAndTheArchiveWaits) {
  const auto& kinds = DestinationKinds();
  // Dereferenced without a check, so the WebDav kind must be in the list.
  const auto webDav = std::find_if(kinds.begin(), kinds.end(), [](const auto& kind) { return kind.Name == "WebDav"; });
  if (const std::string missing = webDav->Missing(); !missing.empty()) GTEST_SKIP() << missing;
  TOffsiteFolder folder;
  folder.AddArchive(1, 1000);
  const auto server = StartReadOnlyWebDav(folder);

  const auto outcome = folder.Copy(server->Setting());

  // The failure text must be exactly what ReadOnly describes.
  EXPECT_EQ(outcome.Failure, offsite::DescribeFailure({offsite::TFailureKind::ReadOnly, {}}, BuiltInOffsiteText()));
  EXPECT_EQ(outcome.Waiting, 1u);
}

INSTANTIATE_TEST_SUITE_P(Destinations, OffsiteDestinationTest, ::testing::ValuesIn(DestinationKinds()),
                         [](const auto& info) { return info.param.Name; });

}  // namespace
