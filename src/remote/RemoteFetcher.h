#pragma once

#include <optional>
#include <string>
#include <vector>

#include "remote/FetchLimits.h"
#include "remote/FtpClient.h"
#include "remote/HostKeyTrust.h"
#include "remote/SftpClient.h"
#include "runs/RemoteFetch.h"

// The fetch the runs use: its two clients live as long as the program, and
// so does the list of copies from the last connection that was made.
class TRemoteFetcher final : public IRemoteFetch {
 public:
  // Host keys are checked against, and stored in, this known_hosts file.
  explicit TRemoteFetcher(std::string knownHostsPath, TFetchLimits limits = {})
      : knownHostsPath_(std::move(knownHostsPath)), limits_(limits) {}

  void FetchRemoteFiles(TFetchContext& context) override;
  const std::optional<std::vector<std::string>>& FetchedFiles() const override { return fetchedFiles_; }
  void ForgetFetchedFiles() override { fetchedFiles_.reset(); }

 private:
  std::string knownHostsPath_;
  TFetchLimits limits_;
  TSftpClient sftp_;
  TFtpClient ftp_;
  TTrustOnFirstUse trust_;
  std::optional<std::vector<std::string>> fetchedFiles_;
};
