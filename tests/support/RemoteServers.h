#pragma once

#include <memory>
#include <string>
#include <vector>

#include "support/ServerProcess.h"
#include "support/TempDir.h"

// The log-in the password servers below are started with.
inline const std::string kTestUser = "tester";
inline const std::string kTestPassword = "S3cret!pw";

// The servers the remote tests talk to, each on 127.0.0.1 at a free port and
// with every file of its own in a temporary folder: nothing outside it is
// changed (sshd needs /run/sshd, which is made when it is missing).

// OpenSSH's sshd with its own configuration and host key, accepting the
// client keys below for the user running the tests.
class TSshServer {
 public:
  // Lines added to the configuration, as "Ciphers 3des-cbc"; the folder SFTP
  // sessions start in instead of the user's home.
  explicit TSshServer(const std::string& extraConfig = {}, const std::string& sftpStartFolder = {});

  int Port() const { return port_; }
  std::string Address() const { return "127.0.0.1:" + std::to_string(port_); }
  std::string HostKeyFingerprint() const;
  // Starts again at the same port with a new host key.
  void ChangeHostKey();
  testsupport::TServerProcess& Process() { return *process_; }

  // Lets a further client key log in, given its public half.
  void Authorize(const std::string& publicKeyPath);

  static std::string UserName();
  // A private key of the type ("rsa", "ecdsa", "ed25519") as ssh-keygen makes
  // it without options, made once per test program.
  static std::string ClientKey(const std::string& type);

 private:
  void Start();

  testsupport::TempDir folder_;
  std::string extraConfig_;
  std::string sftpStartFolder_;
  int port_ = 0;
  std::unique_ptr<testsupport::TServerProcess> process_;
};

// A small SFTP server of the tests' own that takes a password.
class TPasswordSftpServer {
 public:
  struct TOptions {
    bool KeyboardInteractive = false;
    std::vector<std::string> ExtraNames;  // shown in every folder listing
    std::vector<std::string> Scenarios;   // "drip", ...: see sftp_password_server.py
  };
  TPasswordSftpServer(const std::string& user, const std::string& password, const TOptions& options);
  TPasswordSftpServer(const std::string& user, const std::string& password)
      : TPasswordSftpServer(user, password, TOptions{}) {}

  std::string Address() const { return "127.0.0.1:" + std::to_string(port_); }

 private:
  testsupport::TempDir folder_;
  int port_ = 0;
  std::unique_ptr<testsupport::TServerProcess> process_;
};

// An FTP server serving Root() as "/", in active mode only (it refuses passive),
// behaving as the scenarios given say ("drip", ...: see ftp_server.py).
class TFtpServer {
 public:
  TFtpServer(const std::string& user, const std::string& password, const std::vector<std::string>& scenarios = {});

  int Port() const { return port_; }
  std::string Address() const { return "127.0.0.1:" + std::to_string(port_); }
  std::string Root() const { return folder_ / "root/"; }
  testsupport::TServerProcess& Process() { return *process_; }

 private:
  testsupport::TempDir folder_;
  int port_ = 0;
  std::unique_ptr<testsupport::TServerProcess> process_;
};

// vsftpd as Debian ships it, for anonymous log-ins, showing the real file
// system as it is (absolute paths name real folders; Root() is a folder of
// its own for the files of a test). It lists with LIST only, links as
// "name -> target". The extra configuration lines are added to its own.
class TVsftpdServer {
 public:
  explicit TVsftpdServer(const std::string& extraConfig = {});

  std::string Address() const { return "127.0.0.1:" + std::to_string(port_); }
  std::string Root() const { return folder_ / "root/"; }

 private:
  testsupport::TempDir folder_;
  int port_ = 0;
  std::unique_ptr<testsupport::TServerProcess> process_;
};
