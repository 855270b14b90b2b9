/*
 * Starts the servers the remote tests talk to and tells the tests their ports. sshd and vsftpd get
 * a configuration written into the object's temporary folder, with a port picked beforehand by
 * FreePort; WaitForPort then confirms they listen. The two Python servers pick their own port and
 * print it as their first line of output, which ReadPort parses; they get the user and password on
 * standard input, one per line. Each server's standard error goes to a log in its folder, and that
 * log's text becomes the exception message when the server does not come up.
 */
#include "support/RemoteServers.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <stdexcept>

using testsupport::RunCommand;
using testsupport::ShellQuote;

namespace {

using namespace std::chrono_literals;

// Debian's interpreter: its packages (paramiko, pyftpdlib) are where it looks.
const std::string kPython = "/usr/bin/python3";
const std::string kSshd = "/usr/sbin/sshd";
const std::string kVsftpd = "/usr/sbin/vsftpd";

void MakeKey(const std::string& type, const std::string& path) {
  // ssh-keygen makes RSA keys when no type is given, so only the other types get an option:
  // "ecdsa" gives " -t ecdsa". -N '' means no passphrase, so tests can load the key unattended.
  const std::string typeOption = type == "rsa" ? "" : " -t " + type;
  const auto made = RunCommand("ssh-keygen -q -N ''" + typeOption + " -f " + ShellQuote(path));
  if (made.exitCode != 0) throw std::runtime_error("ssh-keygen: " + made.output);
}

// An empty line means the server printed nothing within 20 seconds or closed its output. std::stoi
// throws if the first line is not a number.
int ReadPort(testsupport::TServerProcess& process, const std::string& log) {
  const std::string line = process.ReadLine(20s);
  if (line.empty()) throw std::runtime_error("the test server did not start: " + testsupport::ReadFile(log));
  return std::stoi(line);
}

}  // namespace

// folder_ is declared before process_, so the server process is destroyed, and killed, before its
// folder is removed.
TSshServer::TSshServer(const std::string& extraConfig, const std::string& sftpStartFolder)
    : extraConfig_(extraConfig), sftpStartFolder_(sftpStartFolder) {
  // sshd refuses to start without its privilege separation folder.
  mkdir("/run/sshd", 0755);
  MakeKey("ed25519", folder_ / "host_key");
  std::string authorized;
  // Every client key type goes into authorized_keys, so any key ClientKey returns can log in
  // without a call to Authorize.
  for (const char* type : {"rsa", "ecdsa", "ed25519"}) authorized += testsupport::ReadFile(ClientKey(type) + ".pub");
  testsupport::WriteFile(folder_ / "authorized_keys", authorized);
  // The port is chosen once, outside Start, so ChangeHostKey restarts on the same address.
  port_ = testsupport::FreePort();
  Start();
}

// The configuration is rewritten on each start. -D keeps sshd in the foreground, so the tracked
// process is sshd itself. -e sends its log to standard error, which goes to sshd.log.
void TSshServer::Start() {
  const std::string config = folder_ / "sshd_config";
  // StrictModes no stops sshd from checking the owner and modes of the files in the temporary
  // folder. With sftpStartFolder_ "/srv", the Subsystem line becomes "Subsystem sftp internal-sftp
  // -d /srv". extraConfig_ goes last.
  testsupport::WriteFile(config, "Port " + std::to_string(port_) +
                                     "\n"
                                     "ListenAddress 127.0.0.1\n"
                                     "HostKey " + folder_ / "host_key" + "\n"
                                     "PidFile " + folder_ / "sshd.pid" + "\n"
                                     "AuthorizedKeysFile " + folder_ / "authorized_keys" + "\n"
                                     "UsePAM no\n"
                                     "StrictModes no\n"
                                     "PermitRootLogin prohibit-password\n"
                                     "PasswordAuthentication no\n"
                                     "KbdInteractiveAuthentication no\n"
                                     "UseDNS no\n"
                                     "LogLevel ERROR\n"
                                     "Subsystem sftp internal-sftp" +
                                     (sftpStartFolder_.empty() ? "" : " -d " + sftpStartFolder_) + "\n" +
                                     extraConfig_ + "\n");
  const std::string log = folder_ / "sshd.log";
  process_ = std::make_unique<testsupport::TServerProcess>(std::vector<std::string>{kSshd, "-D", "-e", "-f", config},
                                                           log);
  if (!testsupport::WaitForPort(port_, 20s)) {
    throw std::runtime_error("sshd did not start: " + testsupport::ReadFile(log));
  }
}

std::string TSshServer::HostKeyFingerprint() const {
  // The listing looks like "256 SHA256:abc comment (ED25519)", and the substring from "SHA256:" up
  // to the next space is "SHA256:abc".
  const std::string listed = RunCommand("ssh-keygen -l -E sha256 -f " + ShellQuote(folder_ / "host_key.pub")).output;
  // "256 SHA256:... comment (ED25519)"
  const auto start = listed.find("SHA256:");
  return listed.substr(start, listed.find(' ', start) - start);
}

void TSshServer::ChangeHostKey() {
  // The old server is killed first so that no sshd keeps serving the old key.
  process_.reset();
  // The old key files are removed because ssh-keygen would not overwrite them silently.
  unlink((folder_ / "host_key").c_str());
  unlink((folder_ / "host_key.pub").c_str());
  MakeKey("ed25519", folder_ / "host_key");
  Start();
}

// The public key is appended to the existing keys. No restart is done because sshd reads
// authorized_keys at each login.
void TSshServer::Authorize(const std::string& publicKeyPath) {
  testsupport::WriteFile(folder_ / "authorized_keys",
                         testsupport::ReadFile(folder_ / "authorized_keys") + testsupport::ReadFile(publicKeyPath));
}

std::string TSshServer::UserName() {
  // getpwuid returns null when the user ID has no passwd entry, and "root" is used then.
  const passwd* user = getpwuid(getuid());
  return user != nullptr ? user->pw_name : "root";
}

std::string TSshServer::ClientKey(const std::string& type) {
  // One static folder serves every server in the program, so each key type is made once and
  // removed when the program ends.
  static testsupport::TempDir keys;
  const std::string path = keys / ("id_" + type);
  // The key is made only when its file is missing. For "rsa" the key is <folder>/id_rsa and its
  // public half is id_rsa.pub.
  if (access(path.c_str(), F_OK) != 0) MakeKey(type, path);
  return path;
}

TPasswordSftpServer::TPasswordSftpServer(const std::string& user, const std::string& password,
                                         const TOptions& options) {
  MakeKey("ed25519", folder_ / "host_key");
  std::vector<std::string> arguments{kPython, SERVER_SCRIPT_FOLDER "/sftp_password_server.py", folder_ / "host_key"};
  if (options.KeyboardInteractive) arguments.push_back("--keyboard-interactive");
  // The flag is repeated for each name: {"a", "b"} gives "--extra-name a --extra-name b".
  for (const auto& name : options.ExtraNames) {
    arguments.push_back("--extra-name");
    arguments.push_back(name);
  }
  for (const auto& scenario : options.Scenarios) {
    arguments.push_back("--scenario");
    arguments.push_back(scenario);
  }
  const std::string log = folder_ / "server.log";
  // The credentials go through standard input rather than the argument list.
  process_ = std::make_unique<testsupport::TServerProcess>(arguments, log, user + "\n" + password + "\n");
  port_ = ReadPort(*process_, log);
}

TFtpServer::TFtpServer(const std::string& user, const std::string& password,
                       const std::vector<std::string>& scenarios) {
  // Root() ends in "/" and is created before the server is given it as the folder it serves.
  mkdir(Root().c_str(), 0700);
  const std::string log = folder_ / "server.log";
  std::vector<std::string> arguments{kPython, SERVER_SCRIPT_FOLDER "/ftp_server.py", Root()};
  // The scenarios follow the root as plain positional arguments.
  arguments.insert(arguments.end(), scenarios.begin(), scenarios.end());
  process_ = std::make_unique<testsupport::TServerProcess>(arguments, log, user + "\n" + password + "\n");
  port_ = ReadPort(*process_, log);
}

TVsftpdServer::TVsftpdServer(const std::string& extraConfig) {
  mkdir(Root().c_str(), 0755);
  // secure_chroot_dir needs an existing empty folder.
  mkdir((folder_ / "empty").c_str(), 0755);
  // vsftpd does not report its port, so one is chosen and written into its configuration.
  // background=NO keeps it in the foreground, so the tracked process is vsftpd itself.
  port_ = testsupport::FreePort();
  const std::string config = folder_ / "vsftpd.conf";
  testsupport::WriteFile(config, "listen=YES\n"
                                 "listen_address=127.0.0.1\n"
                                 "listen_port=" + std::to_string(port_) + "\n"
                                 "background=NO\n"
                                 "run_as_launching_user=YES\n"
                                 "anonymous_enable=YES\n"
                                 "no_anon_password=YES\n"
                                 "anon_root=" + Root() + "\n"
                                 "local_enable=NO\n"
                                 "write_enable=NO\n"
                                 "seccomp_sandbox=NO\n"
                                 "xferlog_enable=NO\n"
                                 "secure_chroot_dir=" + folder_ / "empty" + "\n" + extraConfig);
  // vsftpd refuses a configuration file others may write.
  chmod(config.c_str(), 0600);
  const std::string log = folder_ / "vsftpd.log";
  process_ = std::make_unique<testsupport::TServerProcess>(std::vector<std::string>{kVsftpd, config}, log);
  if (!testsupport::WaitForPort(port_, 20s)) {
    throw std::runtime_error("vsftpd did not start: " + testsupport::ReadFile(log));
  }
}
