// Time of the remote fetch as a run makes it (TRemoteFetcher into "tmp", with
// its log) against OpenSSH's own sftp client in batch mode, both fetching the
// same 200 MB from a local sshd: one large file, then 2 000 small ones by a
// wildcard. Prints the median times of alternating rounds and their ratios.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "remote/RemoteFetcher.h"
#include "support/RemoteServers.h"
#include "runs/RunLog.h"
#include "support/RandomBytes.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using testsupport::ShellQuote;

constexpr int kRounds = 3;
constexpr std::size_t kLargeSize = 160u * 1048576u;
constexpr int kSmallCount = 2000;
constexpr std::size_t kSmallSize = 20u * 1024u;

double Seconds(Clock::duration duration) { return std::chrono::duration<double>(duration).count(); }

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

class TBench {
 public:
  TBench() {
    fs::create_directories(served_ / "small");
    testsupport::WriteFile(served_ / "large.bin", testsupport::RandomBytes(kLargeSize, 7));
    for (int index = 0; index < kSmallCount; ++index) {
      testsupport::WriteFile(served_ / ("small/f" + std::to_string(index) + ".dat"),
                             testsupport::RandomBytes(kSmallSize, static_cast<unsigned>(index + 11)));
    }
    settings_.ArchiveFolder = work_ / "archive/";
    fs::create_directories(settings_.ArchiveFolder);
    settings_.RemoteProtocol = kProtocolSftp;
    settings_.RemoteHost = server_.Address();
    settings_.RemoteUser = TSshServer::UserName();
    settings_.RemotePrivateKey = TSshServer::ClientKey("ed25519");
    settings_.SkipUnchangedRemote = false;  // every round downloads
  }

  // Seconds our fetch takes for one line of the remote list.
  double Ours(const std::string& line) {
    const RemoteList remote{line};
    TRunLog log;
    log.Create(work_ / "fetch.log");
    std::int64_t errors = 0;
    TFetchContext context{settings_, remote, log, errors, {}, {}, {}, {}};
    const auto start = Clock::now();
    fetcher_.FetchRemoteFiles(context);
    const double seconds = Seconds(Clock::now() - start);
    if (errors != 0) std::fprintf(stderr, "the fetch counted %lld errors\n", static_cast<long long>(errors));
    return seconds;
  }

  // Seconds sftp -b takes for one "get" of the same files.
  double Peer(const std::string& remote) {
    const std::string target = work_ / "peer/";
    fs::remove_all(target);
    fs::create_directories(target);
    testsupport::WriteFile(work_ / "batch", "get " + remote + " " + target + "\n");
    const std::string command =
        "sftp -q -b " + ShellQuote(work_ / "batch") + " -i " + ShellQuote(TSshServer::ClientKey("ed25519")) +
        " -P " + std::to_string(server_.Port()) + " -o StrictHostKeyChecking=no -o UserKnownHostsFile=" +
        ShellQuote(work_ / "peer_hosts") + " " + TSshServer::UserName() + "@127.0.0.1 > /dev/null";
    const auto start = Clock::now();
    const auto result = testsupport::RunCommand(command);
    const double seconds = Seconds(Clock::now() - start);
    if (result.exitCode != 0) std::fprintf(stderr, "sftp failed: %s\n", result.output.c_str());
    return seconds;
  }

  void Compare(const char* what, const std::string& line, const std::string& peerPath, double target) {
    std::vector<double> ours;
    std::vector<double> peer;
    for (int round = 0; round < kRounds; ++round) {
      ours.push_back(Ours(line));
      peer.push_back(Peer(peerPath));
    }
    const double ratio = Median(ours) / Median(peer);
    std::printf("%-26s ours %6.2f s  sftp -b %6.2f s  ratio %.2f (target <= %.1f)\n", what, Median(ours),
                Median(peer), ratio, target);
  }

  std::string Served(const std::string& relative) const { return served_ / relative; }

 private:
  testsupport::TempDir served_;
  testsupport::TempDir work_;
  TSshServer server_;
  ArchiverSettings settings_;
  TRemoteFetcher fetcher_{work_ / "known_hosts"};
};

}  // namespace

int main() {
  TBench bench;
  std::printf("%d rounds each, alternating; medians\n", kRounds);
  bench.Compare("one file of 160 MiB", bench.Served("large.bin"), bench.Served("large.bin"), 1.5);
  bench.Compare("2 000 files of 20 KiB", bench.Served("small/*"), bench.Served("small/*"), 2.0);
  return 0;
}
