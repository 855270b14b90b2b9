// Time of the remote fetch as a run makes it (TRemoteFetcher into "tmp", with
// its log) against peer clients fetching the same 200 MB from local servers:
// OpenSSH's sftp in batch mode from sshd, and wget from the same FTP server
// (pyftpdlib) our FTP fetch uses. One large file, then 2 000 small ones by a
// wildcard. Prints the median times of alternating rounds and their ratios.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "remote/RemoteFetcher.h"
#include "runs/RunLog.h"
#include "support/RandomBytes.h"
#include "support/RemoteServers.h"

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

// Seconds a command takes; a failure is said on stderr.
double TimeCommand(const std::string& command, const char* peer) {
  const auto start = Clock::now();
  const auto result = testsupport::RunCommand(command);
  const double seconds = Seconds(Clock::now() - start);
  if (result.exitCode != 0) std::fprintf(stderr, "%s failed: %s\n", peer, result.output.c_str());
  return seconds;
}

class TBench {
 public:
  TBench() {
    // The FTP server's folder holds the files; sshd serves them by their full paths.
    fs::create_directories(ftp_.Root() + "small");
    testsupport::WriteFile(ftp_.Root() + "large.bin", testsupport::RandomBytes(kLargeSize, 7));
    for (int index = 0; index < kSmallCount; ++index) {
      testsupport::WriteFile(ftp_.Root() + "small/f" + std::to_string(index) + ".dat",
                             testsupport::RandomBytes(kSmallSize, static_cast<unsigned>(index + 11)));
    }
    settings_.ArchiveFolder = work_ / "archive/";
    fs::create_directories(settings_.ArchiveFolder);
    settings_.SkipUnchangedRemote = false;  // every round downloads
  }

  // Seconds our fetch takes for one line of the remote list.
  double Ours(int protocol, const std::string& line) {
    if (protocol == kProtocolSftp) {
      settings_.RemoteHost = sshd_.Address();
      settings_.RemoteUser = TSshServer::UserName();
      settings_.RemotePrivateKey = TSshServer::ClientKey("ed25519");
    } else {
      settings_.RemoteHost = ftp_.Address();
      settings_.RemoteUser = kTestUser;
      settings_.RemotePassword = kTestPassword;
    }
    settings_.RemoteProtocol = protocol;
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
  double Sftp(const std::string& relative) {
    const std::string target = PeerTarget();
    testsupport::WriteFile(work_ / "batch", "get " + Served(relative) + " " + target + "\n");
    return TimeCommand("sftp -q -b " + ShellQuote(work_ / "batch") + " -i " +
                           ShellQuote(TSshServer::ClientKey("ed25519")) + " -P " + std::to_string(sshd_.Port()) +
                           " -o StrictHostKeyChecking=no -o UserKnownHostsFile=" + ShellQuote(work_ / "peer_hosts") +
                           " " + TSshServer::UserName() + "@127.0.0.1 > /dev/null",
                       "sftp");
  }

  // Seconds wget takes for the same files over FTP, in active mode as ours.
  double Wget(const std::string& relative) {
    return TimeCommand("wget -q --no-passive-ftp -nd -P " + ShellQuote(PeerTarget()) + " --user=" + kTestUser +
                           " --password=" + ShellQuote(kTestPassword) + " " +
                           ShellQuote("ftp://" + ftp_.Address() + "/" + relative),
                       "wget");
  }

  void Compare(const char* what, const std::function<double()>& ours, const char* peerName,
               const std::function<double()>& peer, double target) {
    std::vector<double> oursTimes;
    std::vector<double> peerTimes;
    for (int round = 0; round < kRounds; ++round) {
      oursTimes.push_back(ours());
      peerTimes.push_back(peer());
    }
    const double ratio = Median(oursTimes) / Median(peerTimes);
    std::printf("%-34s ours %6.2f s  %-7s %6.2f s  ratio %.2f (target <= %.1f)\n", what, Median(oursTimes), peerName,
                Median(peerTimes), ratio, target);
  }

  std::string Served(const std::string& relative) const { return ftp_.Root() + relative; }

 private:
  std::string PeerTarget() {
    const std::string target = work_ / "peer/";
    fs::remove_all(target);
    fs::create_directories(target);
    return target;
  }

  testsupport::TempDir work_;
  TFtpServer ftp_{kTestUser, kTestPassword};
  TSshServer sshd_;
  ArchiverSettings settings_;
  TRemoteFetcher fetcher_{work_ / "known_hosts"};
};

}  // namespace

int main() {
  TBench bench;
  std::printf("%d rounds each, alternating; medians\n", kRounds);
  const std::string large = bench.Served("large.bin");
  const std::string small = bench.Served("small/*");
  bench.Compare(
      "SFTP: one file of 160 MiB", [&] { return bench.Ours(kProtocolSftp, large); }, "sftp -b",
      [&] { return bench.Sftp("large.bin"); }, 1.5);
  bench.Compare(
      "SFTP: 2 000 files of 20 KiB", [&] { return bench.Ours(kProtocolSftp, small); }, "sftp -b",
      [&] { return bench.Sftp("small/*"); }, 2.0);
  bench.Compare(
      "FTP: one file of 160 MiB", [&] { return bench.Ours(kProtocolFtp, "/large.bin"); }, "wget",
      [&] { return bench.Wget("large.bin"); }, 1.5);
  bench.Compare(
      "FTP: 2 000 files of 20 KiB", [&] { return bench.Ours(kProtocolFtp, "/small/*"); }, "wget",
      [&] { return bench.Wget("small/*"); }, 1.5);
  return 0;
}
