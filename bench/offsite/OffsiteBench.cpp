// Time of the second copy as the program makes it (upload under a temporary
// name, the hash check, the rename, the record) against rclone copying the
// same archive and log alone, to a second folder and to a local sshd through
// rclone's sftp backend. Prints the medians of alternating rounds and their
// ratios.
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "offsite/OffsiteCopy.h"
#include "runs/OffsiteText.h"
#include "runs/RunLogFormat.h"
#include "support/RandomBytes.h"
#include "support/RemoteServers.h"
#include "support/ScopedVariable.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using testsupport::ShellQuote;

constexpr int kRounds = 3;
constexpr std::size_t kArchiveSize = 200u * 1048576u;
constexpr double kTarget = 1.05;

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

double Seconds(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

class TBench {
 public:
  // The body writes rclone.conf after config_ has already pointed RCLONE_CONFIG at it, so every
  // rclone call and the "ssh:" destination read the remote named "ssh" (sftp to sshd_'s port with
  // its client key).
  TBench() : config_("RCLONE_CONFIG", work_ / "rclone.conf") {
    // The 200 MiB archive is written once with seed 5, and every round hard-links it.
    testsupport::WriteFile(work_ / "archive.bin", testsupport::RandomBytes(kArchiveSize, 5));
    testsupport::WriteFile(work_ / "rclone.conf", "[ssh]\ntype = sftp\nhost = 127.0.0.1\nport = " +
                                                      std::to_string(sshd_.Port()) + "\nuser = " +
                                                      TSshServer::UserName() + "\nkey_file = " +
                                                      TSshServer::ClientKey("ed25519") + "\n");
  }

  // A fresh archive folder holding one tested archive and its log.
  std::string Round() {
    // Each call raises rounds_, so every side of every round gets a new folder such as round3/;
    // the trailing slash lets file names be appended directly.
    const std::string folder = work_ / ("round" + std::to_string(++rounds_) + "/");
    fs::create_directories(folder);
    // A hard link gives each round the same bytes without copying 200 MiB again.
    fs::create_hard_link(work_ / "archive.bin", folder + "Data01.zip");
    const std::string end = "\r\n";
    testsupport::WriteFile(folder + "Data01.log", LogBeginLine(46000.5) + end + "Archive tested: 1 files passed" + end +
                                                      end + LogErrorsLine(0) + end + LogEndLine(46000.6) + end);
    return folder;
  }

  std::string Destination(bool sftp, const std::string& name) {
    // This uses the rounds_ value that the Round() just called has set. For example, local round 0
    // gives dest-ours01 and dest-peer02, and round 1 gives dest-ours13 and dest-peer14.
    const std::string folder = work_ / ("dest-" + name + std::to_string(rounds_));
    fs::create_directories(folder);
    // "ssh:" selects the rclone remote written in the constructor; without it the destination is a
    // plain local folder.
    return sftp ? "ssh:" + folder : folder;
  }

  double Ours(bool sftp, int round) {
    const std::string folder = Round();
    const offsite::TOffsiteJob job{folder, *offsite::ParseDestination(Destination(sftp, "ours" + std::to_string(round))),
                                   0, false, true};
    // Only the copy is timed, not the folder, link and log set up by Round().
    const auto start = Clock::now();
    const auto outcome = offsite::CopyWaitingArchives(job, BuiltInOffsiteText(), {});
    const double seconds = Seconds(start);
    // A failed copy is reported, but its time still goes into the median.
    if (outcome.Copied != 1) std::fprintf(stderr, "the copy failed: %s\n", outcome.Failure.value_or("?").c_str());
    return seconds;
  }

  double Peer(bool sftp, int round) {
    const std::string folder = Round();
    // "--" stops a folder path from being read as an option, and 2>&1 puts rclone's messages into
    // the output printed on failure.
    const std::string command = "rclone copy -- " + ShellQuote(folder) + " " +
                                ShellQuote(Destination(sftp, "peer" + std::to_string(round))) + " 2>&1";
    const auto start = Clock::now();
    const auto result = testsupport::RunCommand(command);
    const double seconds = Seconds(start);
    if (result.exitCode != 0) std::fprintf(stderr, "rclone copy failed: %s\n", result.output.c_str());
    return seconds;
  }

  void Compare(bool sftp) {
    std::vector<double> ours;
    std::vector<double> peer;
    // Ours and rclone alternate inside each round, so a change in machine load falls on both.
    for (int round = 0; round < kRounds; ++round) {
      ours.push_back(Ours(sftp, round));
      peer.push_back(Peer(sftp, round));
    }
    // This is the ratio of the two medians, not the median of per-round ratios; kTarget is only
    // printed, never enforced.
    const double ratio = Median(ours) / Median(peer);
    std::printf("%-26s ours %6.2f s  rclone copy %6.2f s  ratio %.2f (target <= %.2f)\n",
                sftp ? "200 MB to a local sshd" : "200 MB to a second folder", Median(ours), Median(peer), ratio,
                kTarget);
  }

 private:
  // Members are destroyed in reverse order, so sshd_ stops and RCLONE_CONFIG is restored before
  // work_ removes the folder.
  testsupport::TempDir work_;
  testsupport::ScopedVariable config_;
  TSshServer sshd_;
  // This counter keeps running across both Compare calls, so the sftp rounds never reuse the local
  // rounds' folders.
  int rounds_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  std::printf("%d rounds each, alternating; medians\n", kRounds);
  TBench bench;
  // The second-folder comparison runs first, then the one through the local sshd.
  bench.Compare(false);
  bench.Compare(true);
  return 0;
}
