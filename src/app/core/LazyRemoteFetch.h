#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "runs/RemoteFetch.h"

// The remote fetch of a run, loaded from its module at the first fetch. The
// SSH, FTP and TLS libraries it needs are large, and a run without a server
// (most of them, and every one from cron by default) never maps them.
class TLazyRemoteFetch final : public IRemoteFetch {
 public:
  // Host keys are checked against, and stored in, this known_hosts file.
  explicit TLazyRemoteFetch(std::string knownHostsPath);
  ~TLazyRemoteFetch() override;

  // Throws with the reason when the module cannot be loaded; the run logs it
  // and counts it as an error.
  void FetchRemoteFiles(TFetchContext& context) override;
  const std::optional<std::vector<std::string>>& FetchedFiles() const override;
  void ForgetFetchedFiles() override;

 private:
  std::string knownHostsPath_;
  std::unique_ptr<IRemoteFetch> loaded_;
};
