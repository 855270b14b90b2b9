// Times the remote fetch as the user runs it: the program with its main
// window on the offscreen platform making a New archive (`nolt2 START`, a ZIP
// at the default level, tested after it is made) of files on a server, end
// to end, with its peak memory; beside it the fetch alone, in this process
// (TRemoteFetcher into "tmp"). The peers fetch the same files from the same
// local servers: OpenSSH's sftp in batch mode from sshd, and wget in passive
// mode, as ours, from the FTP server (pyftpdlib). Rows: one file of 160 MiB
// and 2 000 files of 20 KiB over each, and 100 000 files of 100 B over SFTP.
//
// The 160 MiB rows hold their target of 1.0 on the fetch alone: the peers
// only download, while the START also packs, syncs and tests 160 MiB of data
// that does not compress, so its figure is shown beside the target, not held
// to it. The small-files rows hold theirs on the START, where the per-file
// cost of the whole run is what the user waits for.
//
// Rounds are kept from slowing each other down, so that every side of every
// round meets the same machine. What a side made is moved aside, not
// deleted, until the benchmark ends: ext4 without a journal (this machine's
// disk) looks past every inode freed in the last minute (six, while its
// block is unwritten) at each file it creates, so a side that followed the
// deletion of thousands of files paid for all of them at each of its own.
// And the FTP server takes its passive ports from a fixed range, as servers
// in production do: with a fresh port per transfer, the thousands of closed
// data connections of the earlier sides, waiting out TIME_WAIT, left its
// port search scanning them.
//
// Run: remote_bench [--rounds N] [--part sftp|ftp|ftp-small|many|all] [--program nolt2]
//                   [--many COUNT] (the many-files row's count, to see how a cost grows)
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "BenchCompare.h"
#include "ProgramWorld.h"
#include "config/Kript.h"
#include "remote/RemoteFetcher.h"
#include "runs/RunLog.h"
#include "support/RandomBytes.h"
#include "support/RemoteServers.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ShellQuote;

constexpr std::size_t kLargeSize = 160u * 1048576u;
constexpr int kSmallCount = 2000;
constexpr std::size_t kSmallSize = 20u * 1024u;
constexpr int kDefaultManyCount = 100000;
constexpr std::size_t kManySize = 100;
constexpr int kDefaultLevel = 3;
// The stored FTP password is enciphered with the key of the per-user store.
constexpr const char* kCipherKey = "remote-bench";

void MakeFiles(const std::string& folder, int count, std::size_t size) {
  fs::create_directories(folder);
  for (int index = 0; index < count; ++index) {
    testsupport::WriteFile(folder + "/f" + std::to_string(index) + ".dat",
                           testsupport::RandomBytes(size, static_cast<unsigned>(index + 11)));
  }
}

class TBench {
 public:
  explicit TBench(const std::string& program) : world_(work_ / "world", MakeLocalSource(), program) {
    // The FTP server's folder holds the files; sshd serves them by their full paths.
    testsupport::WriteFile(ftp_.Root() + "large.bin", testsupport::RandomBytes(kLargeSize, 7));
    MakeFiles(ftp_.Root() + "small", kSmallCount, kSmallSize);
    settings_.ArchiveFolder = work_ / "archive/";
    fs::create_directories(settings_.ArchiveFolder);
    settings_.SkipUnchangedRemote = false;  // every round downloads
    testsupport::WriteFile(work_ / "world/config/Corvalen/Nolt2.conf",
                           std::string("[WebUpdateForm]\nAutoCheck=0\n[General]\nCipherKey=") + kCipherKey + "\n");
  }

  void MakeManyFiles(int count) { MakeFiles(ftp_.Root() + "many", count, kManySize); }

  // The program's New archive of one line of the remote list.
  bench::Cost Program(int protocol, const std::string& line) {
    testsupport::WriteFile(work_ / "world/program/NoltSSH.lst", line + "\r\n");
    std::vector<std::string> settings{"Protocol=" + std::to_string(protocol), "TimeOut=30000",
                                      "Не сваля непромемени файлове=0"};
    if (protocol == kProtocolSftp) {
      settings.push_back("Host SSH=" + sshd_.Address());
      settings.push_back("User SSH=" + TSshServer::UserName());
      settings.push_back("PrivKey SSH=" + TSshServer::ClientKey("ed25519"));
    } else {
      TKript kript;
      kript.SetKod(kCipherKey);
      settings.push_back("Host SSH=" + ftp_.Address());
      settings.push_back(std::string("User SSH=") + kTestUser);
      settings.push_back("Pass SSH=" + *kript.Encipher(kTestPassword).Stored);
    }
    const bench::Cost cost = world_.Start(kArchiverZip, kDefaultLevel, settings, /*oneCore=*/false, /*keep=*/true);
    MoveAside(world_.ArchiveFolder());
    fs::create_directories(world_.ArchiveFolder());
    return cost;
  }

  // The fetch alone, in this process.
  bench::Cost Fetch(int protocol, const std::string& line) {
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
    TFetchContext context{settings_, remote, log, errors, {}, {}, {}, {}, {}};
    const bench::Cost cost = bench::TimeOf([&] { fetcher_.FetchRemoteFiles(context); });
    if (errors != 0) std::fprintf(stderr, "the fetch counted %lld errors\n", static_cast<long long>(errors));
    MoveAside(settings_.ArchiveFolder + "tmp");
    return cost;
  }

  // sftp -b with one "get" of the same files.
  bench::Cost Sftp(const std::string& relative) {
    const std::string target = PeerTarget();
    testsupport::WriteFile(work_ / "batch", "get " + Served(relative) + " " + target + "\n");
    return bench::RunCommand({"sftp", "-q", "-b", work_ / "batch", "-i", TSshServer::ClientKey("ed25519"), "-P",
                              std::to_string(sshd_.Port()), "-o", "StrictHostKeyChecking=no", "-o",
                              "UserKnownHostsFile=" + work_ / "peer_hosts", TSshServer::UserName() + "@127.0.0.1"},
                             work_.Path(), bench::InheritedEnvironment());
  }

  // wget of the same files over FTP, in passive mode as ours.
  bench::Cost Wget(const std::string& relative) {
    return bench::RunCommand({"wget", "-q", "-nd", "-P", PeerTarget(), std::string("--user=") + kTestUser,
                              std::string("--password=") + kTestPassword, "ftp://" + ftp_.Address() + "/" + relative},
                             work_.Path(), bench::InheritedEnvironment());
  }

  std::string Served(const std::string& relative) const { return ftp_.Root() + relative; }

 private:
  std::string MakeLocalSource() {
    testsupport::WriteFile(work_ / "local/docs/readme.txt", "the local part of the archive\n");
    return work_ / "local";
  }

  std::string PeerTarget() {
    const std::string target = work_ / "peer/";
    MoveAside(target);
    fs::create_directories(target);
    return target;
  }

  // Out of the way until the benchmark ends and its folder goes.
  void MoveAside(const fs::path& path) {
    if (!fs::exists(path)) return;
    const fs::path aside = work_ / "aside";
    fs::create_directories(aside);
    fs::rename(path, aside / std::to_string(++movedAside_));
  }

  testsupport::TempDir work_;
  int movedAside_ = 0;
  bench::ProgramWorld world_;
  TFtpServer ftp_{kTestUser, kTestPassword, {"passive-port-range"}};
  TSshServer sshd_;
  ArchiverSettings settings_;
  TRemoteFetcher fetcher_{work_ / "known_hosts"};
};

// Which side of a row carries its target.
enum class TTargetOn { Program, Fetch };

// A row: the peer first, then the program with the window, then the fetch alone.
void Row(const std::string& title, int rounds, double target, std::function<bench::Cost()> peer,
         const std::string& peerName, std::function<bench::Cost()> program, std::function<bench::Cost()> fetch,
         TTargetOn targetOn = TTargetOn::Program) {
  const auto targetOf = [&](TTargetOn side) { return side == targetOn ? std::optional<double>(target) : std::nullopt; };
  std::vector<bench::Side> sides{{peerName, std::move(peer)},
                                 {"nolt2 START with the window", std::move(program), targetOf(TTargetOn::Program)},
                                 {"the fetch alone", std::move(fetch), targetOf(TTargetOn::Fetch)}};
  bench::Compare(title, sides, rounds);
}

}  // namespace

int main(int argc, char** argv) {
  const bench::Arguments arguments(argc, argv);
  const int rounds = arguments.Rounds(3);
  TBench bench(arguments.Value("program", NOLT2_EXECUTABLE));
  const std::string large = bench.Served("large.bin");
  const std::string small = bench.Served("small/*");
  if (arguments.Runs("sftp")) {
    Row("SFTP: one file of 160 MiB", rounds, 1.0, [&] { return bench.Sftp("large.bin"); }, "sftp -b",
        [&] { return bench.Program(kProtocolSftp, large); }, [&] { return bench.Fetch(kProtocolSftp, large); },
        TTargetOn::Fetch);
    Row("SFTP: 2 000 files of 20 KiB", rounds, 1.5, [&] { return bench.Sftp("small/*"); }, "sftp -b",
        [&] { return bench.Program(kProtocolSftp, small); }, [&] { return bench.Fetch(kProtocolSftp, small); });
  }
  if (arguments.Runs("ftp")) {
    Row("FTP: one file of 160 MiB", rounds, 1.0, [&] { return bench.Wget("large.bin"); }, "wget",
        [&] { return bench.Program(kProtocolFtp, "/large.bin"); },
        [&] { return bench.Fetch(kProtocolFtp, "/large.bin"); }, TTargetOn::Fetch);
  }
  if (arguments.Runs("ftp") || arguments.Runs("ftp-small")) {
    Row("FTP: 2 000 files of 20 KiB", rounds, 1.5, [&] { return bench.Wget("small/*"); }, "wget",
        [&] { return bench.Program(kProtocolFtp, "/small/*"); },
        [&] { return bench.Fetch(kProtocolFtp, "/small/*"); });
  }
  if (arguments.Runs("many")) {
    const int count = std::stoi(arguments.Value("many", std::to_string(kDefaultManyCount)));
    bench.MakeManyFiles(count);
    const std::string many = bench.Served("many/*");
    // Peak memory: at most 100 MB for 100 000 files.
    Row("SFTP: " + std::to_string(count) + " files of 100 B", rounds, 1.5, [&] { return bench.Sftp("many/*"); }, "sftp -b",
        [&] { return bench.Program(kProtocolSftp, many); }, [&] { return bench.Fetch(kProtocolSftp, many); });
  }
  return 0;
}
