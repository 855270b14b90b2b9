#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "remote/RemoteItem.h"

struct TFtpLogin {
  std::string Host;
  int Port = 21;
  std::string User;  // empty: anonymous
  std::string Password;
  // Bounds connecting, each wait for a reply and each stall of a transfer.
  std::chrono::milliseconds Timeout{30000};
};

// Called while a request waits or transfers, with the bytes received so far;
// false stops the request.
using TFtpProgress = std::function<bool(std::uint64_t received)>;

// An FTP connection in active mode with binary transfers. The credentials go
// to the library as options, never into an address or a message. Every call
// but IsConnected and Disconnect throws ERemoteError when it fails.
class TFtpClient {
 public:
  TFtpClient();
  ~TFtpClient();
  TFtpClient(const TFtpClient&) = delete;
  TFtpClient& operator=(const TFtpClient&) = delete;

  void Connect(const TFtpLogin& login, const TFtpProgress& progress = {});
  bool IsConnected() const { return connected_; }
  void Disconnect();

  // The server's current folder; "" when it did not say.
  const std::string& CurrentDirectory() const { return current_; }
  // Goes to a folder, absolute or relative to the current one; the server's
  // name for it becomes the current folder.
  const std::string& ChangeDirectory(const std::string& path, const TFtpProgress& progress = {});
  // The parsed detailed listing of an absolute folder.
  std::vector<TRemoteItem> List(const std::string& folder, const TFtpProgress& progress = {});
  // Fetches a file of an absolute folder into a new local file, readable by
  // its owner only. An existing local file is never touched; a failed
  // transfer leaves no local file.
  void Get(const std::string& folder, const std::string& name, const std::string& localPath,
           const TFtpProgress& progress = {});

 private:
  struct TRequest;
  void Perform(TRequest& request, const std::string& what);
  // The request's progress; false ends it.
  bool KeepGoing(std::uint64_t received);

  void* curl_;
  TFtpLogin login_;
  bool connected_ = false;
  std::string current_;
  TRequest* request_ = nullptr;  // the one being performed
};
