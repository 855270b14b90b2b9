/*
 * Builds the shared offsite fixture: TOffsiteFolder gives each test a work area with its own
 * rclone config file and cache directory, set through environment variables for its lifetime. It
 * writes numbered archives with their run logs, copies them through CopyWaitingArchives and reads
 * a destination back with the rclone command line. Each destination kind derives from
 * TDestinationServer and gives a working setting, a setting that must be refused and the failure
 * words expected then. DestinationKinds pairs each kind's name with a check of the programs it
 * needs and a factory, and the parameterised tests run the check before calling the factory. Kinds
 * that listen start a server process and configure a second remote where nothing listens.
 */
#include "offsite/OffsiteFixture.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "offsite/OffsiteFailure.h"
#include "runs/OffsiteText.h"
#include "platform/DateTime.h"
#include "runs/RunLogFormat.h"
#include "support/RandomBytes.h"
#include "support/RemoteServers.h"
#include "support/ServerProcess.h"
#include "support/SmallDisk.h"

using namespace std::chrono_literals;
using testsupport::RunCommand;
using testsupport::ShellQuote;

namespace {

// A day in the past the test archives start from, one day apart.
constexpr TDateTime kFirstStart = 46000.5;

// A run log with a begin line, "Adding files", the test's line, a blank line, zero errors and an
// end line, each ended by CRLF.
std::string Log(TDateTime start, const std::string& testLine) {
  const std::string end = "\r\n";
  return LogBeginLine(start) + end + "Adding files" + end + testLine + end + end + LogErrorsLine(0) + end +
         LogEndLine(start + 0.01) + end;
}

// The full path of a program on PATH, which the server process is started by.
std::string PathOf(const std::string& name) {
  // command -v prints the path and a newline, or nothing when the program is not found; trailing
  // newlines are stripped.
  std::string path = RunCommand("command -v " + name).output;
  while (!path.empty() && path.back() == '\n') path.pop_back();
  return path;
}

// Empty when present, else a message; callers join these so every missing program is named at
// once.
std::string ExecutableOnPath(const std::string& name) {
  return PathOf(name).empty() ? name + " is not installed" : std::string();
}

class TFolderDestination : public TDestinationServer {
 public:
  explicit TFolderDestination(TOffsiteFolder& folder) : folder_(folder) {
    RunCommand("mkdir -p " + ShellQuote(folder.Folder("second")));
  }
  // A plain local folder path as the setting.
  std::string Setting() const override { return folder_.Folder("second"); }
  // A disk of its own, too small for the archive.
  std::string RefusingSetting() override {
    RunCommand("mkdir -p " + ShellQuote(folder_.Folder("small")));
    // A 512 KiB disk against the 1 MiB archive of the refusing test, so the copy fails with
    // NoSpace. The disk is kept as a member so it stays mounted while the destination lives; an
    // empty setting makes that test skip.
    disk_ = std::make_unique<testsupport::SmallDisk>(folder_.Folder("small"), 512 * 1024);
    if (!disk_->Ready()) return {};
    return folder_.Folder("small");
  }
  std::string RefusalWords() const override {
    return offsite::DescribeFailure({offsite::TFailureKind::NoSpace, {}}, BuiltInOffsiteText());
  }

 private:
  TOffsiteFolder& folder_;
  std::unique_ptr<testsupport::SmallDisk> disk_;
};

class TSftpDestination : public TDestinationServer {
 public:
  explicit TSftpDestination(TOffsiteFolder& folder) : folder_(folder) {
    RunCommand("mkdir -p " + ShellQuote(folder.Folder("sftp")));
    // Two remotes to the same server: one as the server's user, one as a user that does not exist,
    // which must be refused with AccessDenied.
    folder.ConfigureRemote(Section("ssh", TSshServer::UserName()));
    folder.ConfigureRemote(Section("stranger", "no-such-user-here"));
  }
  std::string Setting() const override { return "ssh:" + folder_.Folder("sftp"); }
  std::string RefusingSetting() override { return "stranger:" + folder_.Folder("sftp"); }
  std::string RefusalWords() const override {
    return offsite::DescribeFailure({offsite::TFailureKind::AccessDenied, {}}, BuiltInOffsiteText());
  }

 private:
  // An rclone config section for the local SSH server, logging in with its ed25519 client key.
  std::string Section(const std::string& name, const std::string& user) const {
    return "[" + name + "]\ntype = sftp\nhost = 127.0.0.1\nport = " + std::to_string(server_.Port()) +
           "\nuser = " + user + "\nkey_file = " + TSshServer::ClientKey("ed25519") + "\n";
  }
  TSshServer server_;
  TOffsiteFolder& folder_;
};

// A server of the test's own, and the same remote at a port nobody listens on.
class TListeningDestination : public TDestinationServer {
 public:
  // The folder is not needed here; the derived kinds use it.
  TListeningDestination(TOffsiteFolder& folder, const std::string& remote, const std::string& path)
      : remote_(remote), path_(path) {
    (void)folder;
  }
  std::string Setting() const override { return remote_ + ":" + path_; }
  std::string RefusingSetting() override { return remote_ + "-closed:" + path_; }
  std::string RefusalWords() const override {
    return offsite::DescribeFailure({offsite::TFailureKind::Unreachable, {}}, BuiltInOffsiteText());
  }

 protected:
  // Waits up to 30 seconds for the port and, failing that, throws with the server's log as the
  // reason.
  void Start(const std::vector<std::string>& arguments, int port, const std::string& log) {
    process_ = std::make_unique<testsupport::TServerProcess>(arguments, log);
    if (!testsupport::WaitForPort(port, 30s)) throw std::runtime_error("not started: " + testsupport::ReadFile(log));
  }

 private:
  std::string remote_;
  std::string path_;
  std::unique_ptr<testsupport::TServerProcess> process_;
};

class TWebDavDestination : public TListeningDestination {
 public:
  explicit TWebDavDestination(TOffsiteFolder& folder, bool readOnly = false)
      : TListeningDestination(folder, "dav", "backups") {
    RunCommand("mkdir -p " + ShellQuote(folder.Folder("webdav")));
    const int port = testsupport::FreePort();
    // The -closed remote gets a second free port on which no server is started, so it must fail as
    // Unreachable.
    for (const auto& [name, at] : {std::pair{"dav", port}, std::pair{"dav-closed", testsupport::FreePort()}}) {
      folder.ConfigureRemote("[" + std::string(name) + "]\ntype = webdav\nurl = http://127.0.0.1:" +
                             std::to_string(at) + "\nvendor = other\n");
    }
    std::vector<std::string> arguments{PathOf("rclone"), "serve", "webdav", "--addr", "127.0.0.1:" + std::to_string(port),
                                       folder.Folder("webdav")};
    // The read-only server is the one StartReadOnlyWebDav asks for.
    if (readOnly) arguments.push_back("--read-only");
    Start(arguments, port, folder.Folder("webdav.log"));
  }
};

class TS3Destination : public TListeningDestination {
 public:
  // The setting names a bucket and a folder in it on the mock S3 server.
  explicit TS3Destination(TOffsiteFolder& folder) : TListeningDestination(folder, "s3", "nolt-backups/copies") {
    const int port = testsupport::FreePort();
    for (const auto& [name, at] : {std::pair{"s3", port}, std::pair{"s3-closed", testsupport::FreePort()}}) {
      folder.ConfigureRemote("[" + std::string(name) +
                             "]\ntype = s3\nprovider = Other\nregion = us-east-1\naccess_key_id = tester\n"
                             "secret_access_key = tester-secret\nendpoint = http://127.0.0.1:" +
                             std::to_string(at) + "\n");
    }
    // moto_server is started on the port the s3 remote points to; s3-closed points to another port
    // with nothing behind it.
    Start({PathOf("moto_server"), "-H", "127.0.0.1", "-p", std::to_string(port)}, port, folder.Folder("moto.log"));
  }
};

}  // namespace

// Two digits at least: 1 gives Data01, 123 gives Data123.
std::string Archivename(int number) {
  char name[32];
  std::snprintf(name, sizeof name, "Data%02d", number);
  return name;
}

// Both variables point rclone into this work area; the empty config file means no remote exists
// until a destination adds one.
TOffsiteFolder::TOffsiteFolder()
    : config_(work_ / "rclone.conf"),
      rcloneConfig_("RCLONE_CONFIG", config_),
      cache_("XDG_CACHE_HOME", work_ / "cache") {
  testsupport::WriteFile(config_, "");
}

// Each file gets its own seed, so their bytes differ: number 1 gives seed 1 for the .zip and 101,
// 102 for its volumes. Each archive's log starts one day later than the one before.
std::string TOffsiteFolder::AddArchive(int number, std::size_t bytes, int volumes, const std::string& testLine) {
  const std::string base = archives_ / Archivename(number);
  for (int volume = 1; volume <= volumes; ++volume) {
    char extension[8];
    std::snprintf(extension, sizeof extension, ".z%02d", volume);
    testsupport::WriteFile(base + extension, testsupport::RandomBytes(bytes, number * 100 + volume));
  }
  testsupport::WriteFile(base + ".zip", testsupport::RandomBytes(bytes, number));
  testsupport::WriteFile(base + ".log", Log(kFirstStart + number, testLine));
  return base + ".zip";
}

std::string TOffsiteFolder::LogOf(int number) const { return archives_ / (Archivename(number) + ".log"); }

// Appends the section to the config file rclone reads for this folder.
void TOffsiteFolder::ConfigureRemote(const std::string& section) {
  testsupport::WriteFile(config_, testsupport::ReadFile(config_) + section + "\n");
}

offsite::TOffsiteJob TOffsiteFolder::Job(const std::string& setting, std::size_t kept) const {
  return {ArchiveFolder(), *offsite::ParseDestination(setting), kept, false, true};
}

offsite::TOffsiteOutcome TOffsiteFolder::Copy(const std::string& setting, std::size_t kept) const {
  // No display is passed, so nothing is shown during the copy.
  return offsite::CopyWaitingArchives(Job(setting, kept), BuiltInOffsiteText(), {});
}

std::vector<std::string> TOffsiteFolder::ListDestination(const std::string& setting) const {
  // Errors are dropped, so a failed listing gives an empty list.
  const auto listed = RunCommand("rclone lsf --files-only -- " + ShellQuote(setting) + " 2>/dev/null");
  std::vector<std::string> names;
  std::size_t begin = 0;
  // The last name is taken even without a trailing newline.
  while (begin < listed.output.size()) {
    const std::size_t end = listed.output.find('\n', begin);
    names.push_back(listed.output.substr(begin, end - begin));
    begin = end == std::string::npos ? listed.output.size() : end + 1;
  }
  // Sorted, so tests can compare with a fixed list.
  std::sort(names.begin(), names.end());
  return names;
}

std::string TOffsiteFolder::ReadDestination(const std::string& setting, const std::string& name) const {
  const std::string local = work_ / "read-back";
  // The file is fetched to a local name and then removed, so every call reads afresh.
  RunCommand("rclone copyto -- " + ShellQuote(offsite::ParseDestination(setting)->FileAt(name)) + " " +
             ShellQuote(local));
  std::string bytes = testsupport::ReadFile(local);
  unlink(local.c_str());
  return bytes;
}

std::unique_ptr<TDestinationServer> StartReadOnlyWebDav(TOffsiteFolder& folder) {
  return std::make_unique<TWebDavDestination>(folder, true);
}

const std::vector<TDestinationKind>& DestinationKinds() {
  // Built once on first call and shared by every test.
  static const std::vector<TDestinationKind> kinds{
      {"Folder", [] { return ExecutableOnPath("rclone"); },
       [](TOffsiteFolder& folder) -> std::unique_ptr<TDestinationServer> {
         return std::make_unique<TFolderDestination>(folder);
       }},
      {"Sftp", [] { return ExecutableOnPath("rclone") + ExecutableOnPath("/usr/sbin/sshd"); },
       [](TOffsiteFolder& folder) -> std::unique_ptr<TDestinationServer> {
         return std::make_unique<TSftpDestination>(folder);
       }},
      {"WebDav", [] { return ExecutableOnPath("rclone"); },
       [](TOffsiteFolder& folder) -> std::unique_ptr<TDestinationServer> {
         return std::make_unique<TWebDavDestination>(folder);
       }},
      {"S3", [] { return ExecutableOnPath("rclone") + ExecutableOnPath("moto_server"); },
       [](TOffsiteFolder& folder) -> std::unique_ptr<TDestinationServer> {
         return std::make_unique<TS3Destination>(folder);
       }},
  };
  return kinds;
}
