#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "remote/HostKeyTrust.h"
#include "remote/RemoteItem.h"
#include "remote/RemoteListing.h"
#include "remote/SocketWatchdog.h"

struct TFtpLogin {
  std::string Host;
  int Port = 21;
  std::string User;  // empty: anonymous
  std::string Password;
  // How long the server may be silent while it is waited for: connecting,
  // each reply, each stall of a transfer.
  std::chrono::milliseconds Timeout{30000};
  // When every request ends, however steadily the server talks.
  std::chrono::steady_clock::time_point Deadline = std::chrono::steady_clock::time_point::max();
  // The server connects back for data (PORT); only a connection from the
  // server's own address is taken.
  bool ActiveMode = false;
  // Explicit TLS (AUTH TLS), the data protected too (PROT P). The server's
  // certificate is verified against the authorities, or its key must be the
  // one kept for the server in KnownKeysPath (see KnownTlsHostsFileBeside).
  bool Tls = false;
  std::string KnownKeysPath;
  std::string Authorities;  // a file of certificates; empty: the system's
};

// Called while a request waits or transfers, with the bytes received so far;
// false stops the request.
using TFtpProgress = std::function<bool(std::uint64_t received)>;
// Takes the bytes of a file as they arrive; false ends the transfer as failed.
using TFtpReceive = std::function<bool(const char* data, std::size_t size)>;

// What a transfer brought.
struct TFtpGot {
  std::uint64_t Bytes = 0;  // handed on
  bool PastLimit = false;   // the server sent more, and was cut off
};

// An FTP connection in passive mode (the address of the server's answer
// ignored for the one connected to) or active mode, with binary transfers,
// listings included. The credentials go
// to the library as options, never into an address or a message. Every call
// but IsConnected and Disconnect throws ERemoteError when it fails.
class TFtpClient {
 public:
  TFtpClient();
  ~TFtpClient();
  TFtpClient(const TFtpClient&) = delete;
  TFtpClient& operator=(const TFtpClient&) = delete;

  // Over TLS, a certificate no authority vouches for is put to the trust,
  // which may keep its key; without one it is refused.
  void Connect(const TFtpLogin& login, const TFtpProgress& progress = {}, IHostKeyTrust* trust = nullptr);
  bool IsConnected() const { return connected_; }
  // Says goodbye (QUIT), waiting for the answer no longer than the time-out
  // or the deadline allow, and not at all once the program is ending.
  void Disconnect();
  // From any thread: the request under way and every later one end at once.
  void GiveUp();

  // The server's current folder; "" when it did not say.
  const std::string& CurrentDirectory() const { return current_; }
  // Goes to a folder, absolute or relative to the current one; the server's
  // name for it becomes the current folder.
  const std::string& ChangeDirectory(const std::string& path, const TFtpProgress& progress = {});
  // An absolute folder's items, as far as the limits let the listing be
  // read: the machine listing (MLSD) where the server offers it, else the
  // detailed listing, with hidden files where the server shows them.
  TRemoteListing List(const std::string& folder, const TListingLimits& limits, const TFtpProgress& progress = {});
  std::vector<TRemoteItem> List(const std::string& folder, const TFtpProgress& progress = {}) {
    return List(folder, TListingLimits{}, progress).Items;
  }
  // What the server serves under a name of an absolute folder, through
  // links: a file with the size and time it tells (SIZE, MDTM), a folder, or
  // of unknown kind and size when it tells neither.
  TRemoteItem Stat(const std::string& folder, const std::string& name, const TFtpProgress& progress = {});
  // Fetches a file of an absolute folder, handing its bytes on as they
  // arrive; at most limit bytes: a server that sends more is cut off there.
  TFtpGot Get(const std::string& folder, const std::string& name, std::uint64_t limit, const TFtpReceive& receive,
              const TFtpProgress& progress = {});

 private:
  struct TRequest;
  // The library's result; the request says why it ended early.
  int Perform(TRequest& request);
  // Throws with the reason of a failed request.
  void Check(const TRequest& request, int result, const std::string& what) const;
  // Empty when the server took the folder but refused the command.
  std::optional<TRemoteListing> ReadListing(const std::string& folder, const char* command, bool machine,
                                            const TListingLimits& limits, const TFtpProgress& progress);
  // Asks the trust about the key the server shows now and keeps it; throws
  // when it is not trusted.
  void TrustCertificate(IHostKeyTrust* trust, const TFtpProgress& progress, const std::string& what);
  // The server takes AUTH TLS: asked without it, its refusal is explained.
  bool SpeaksTls(const TFtpProgress& progress);
  // The request's progress; false ends it.
  bool KeepGoing(std::uint64_t received);

  void* curl_;
  void* multi_;  // holds the connection between requests
  TFtpLogin login_;
  bool connected_ = false;
  std::string current_;
  bool machineListing_ = false;  // the server offers MLSD
  bool listHidden_ = true;       // "LIST -a" until the server refuses it
  // Sent again after the library had to open a new connection.
  std::vector<std::string> sessionOptions_;
  bool sessionLost_ = false;
  std::string keptKey_;  // Base64 of the SHA-256 of the server's key; empty: none kept
  TRequest* request_ = nullptr;  // the one being performed
  // The connection the library keeps open between requests; the goodbye on
  // it is waited for under the watchdog.
  int controlSocket_ = -1;
  TSocketWatchdog goodbye_;
  std::atomic<bool> givenUp_{false};
};
