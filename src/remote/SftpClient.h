#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string_view>
#include <string>
#include <vector>

#include "config/StoredSecret.h"
#include "remote/HostKeyTrust.h"
#include "remote/RemoteItem.h"
#include "remote/RemoteListing.h"
#include "remote/SocketWatchdog.h"

struct ssh_session_struct;
struct ssh_key_struct;
struct sftp_session_struct;
struct sftp_file_struct;

struct TSftpLogin {
  std::string Host;
  int Port = 22;
  std::string User;
  std::string Password;
  std::string PrivateKeyPath;  // empty: no key; a key that cannot be read fails the log-in
  // How long the server may be silent while it is waited for.
  std::chrono::milliseconds Timeout{30000};
  std::string KnownHostsPath;
  // When every wait ends, however steadily the server talks.
  TSocketWatchdog::Clock::time_point Deadline = TSocketWatchdog::Clock::time_point::max();
  // Asked only for a key that has a passphrase; none: the key must have none.
  std::function<TStoredSecret()> Passphrase{};
};

class TSftpClient;

// A block of a remote file as it arrived: where in the file it belongs, and
// its bytes, valid until the next block is asked for.
struct TSftpBlock {
  std::uint64_t Offset = 0;
  std::string_view Bytes;
};

// A remote file read from its start, with many read requests in flight. The
// answers are taken in the order they were asked for, which is the order in
// which servers send them: a short answer is asked again at the back, and
// its block comes later, so blocks are written where they belong. (Waiting
// for an answer the library has already put aside would wait for the next
// one from the server, which may never come.) A reader belongs to the
// connection it was opened on and must go before it.
class TSftpFileReader {
 public:
  ~TSftpFileReader();
  TSftpFileReader(const TSftpFileReader&) = delete;
  TSftpFileReader& operator=(const TSftpFileReader&) = delete;

  // The next block; empty once all the length asked for came, or when the
  // file ended before (it shrank, or its length was not known). Throws
  // ERemoteError.
  std::optional<TSftpBlock> Next();
  // What the server says of the open file now (size, time, kind); throws
  // ERemoteError.
  TRemoteItem Facts();

 private:
  friend class TSftpClient;
  struct TRequest {
    std::uint32_t Id;
    std::uint64_t Offset;
    std::uint32_t Length;
  };

  TSftpFileReader(TSftpClient& client, sftp_file_struct* file, std::uint64_t length);
  void Request(std::uint64_t offset, std::uint32_t length);
  void FillPipeline();

  TSftpClient& client_;
  sftp_file_struct* file_;
  std::uint64_t length_;
  std::uint64_t requestedUpTo_ = 0;
  std::deque<TRequest> inFlight_;
  std::vector<char> received_;
  std::uint64_t endOfFile_ = std::numeric_limits<std::uint64_t>::max();  // where the server said it is
};

// An SFTP connection over SSH. The configuration files and the default keys
// of the user are never used, so a run from cron connects exactly as the
// settings dialog does; the user's agent is asked where SSH_AUTH_SOCK names
// one. Every call but IsActive and Close
// throws ERemoteError when it fails.
class TSftpClient {
 public:
  TSftpClient();
  ~TSftpClient();
  TSftpClient(const TSftpClient&) = delete;
  TSftpClient& operator=(const TSftpClient&) = delete;

  // Connects, checks the host key against the known_hosts file (asking trust
  // about a new or changed key), logs in and starts SFTP.
  void Open(const TSftpLogin& login, IHostKeyTrust& trust);
  // False also once the connection was cut or broke.
  bool IsActive() const;
  void Close();
  // From any thread: what waits for the server now or later ends at once.
  void GiveUp() { watchdog_.GiveUp(); }

  // The folder's entries, as far as the limits let it be read.
  TRemoteListing ListFolder(const std::string& path, const TListingLimits& limits);
  std::vector<TRemoteItem> ListFolder(const std::string& path) { return ListFolder(path, TListingLimits{}).Items; }
  // What a path names, through links.
  TRemoteItem Stat(const std::string& path);
  std::string CanonicalPath(const std::string& path);
  // Reads up to length bytes of the file.
  std::unique_ptr<TSftpFileReader> OpenFile(const std::string& path, std::uint64_t length);

 private:
  friend class TSftpFileReader;

  void CheckHostKey(const TSftpLogin& login, IHostKeyTrust& trust);
  void LogIn(const TSftpLogin& login);
  // The key of the login, or ERemoteError saying plainly why it cannot be read.
  static ssh_key_struct* ReadPrivateKey(const TSftpLogin& login);
  bool AnswerKeyboardInteractive(const std::string& password);
  [[noreturn]] void Fail(const std::string& what) const;

  ssh_session_struct* session_ = nullptr;
  sftp_session_struct* sftp_ = nullptr;
  int socket_ = -1;
  std::chrono::milliseconds timeout_{0};
  TSocketWatchdog watchdog_;
};
