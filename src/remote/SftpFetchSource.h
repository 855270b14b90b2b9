#pragma once

#include "remote/FetchSource.h"
#include "remote/SftpClient.h"

// Fetching over SFTP: the connection's own log lines for opening, creating
// and reading a file.
class TSftpFetchSource final : public IFetchSource {
 public:
  TSftpFetchSource(TSftpClient& client, TSftpLogin login, IHostKeyTrust& trust, TFetchReport& report)
      : client_(client), login_(std::move(login)), trust_(trust), report_(report) {}

  void Connect() override { client_.Open(login_, trust_); }
  void Close() override { client_.Close(); }
  std::vector<TRemoteItem> ListFolder(const std::string& folderPath) override {
    return client_.ListFolder(folderPath);
  }
  TRemoteItem Resolve(const std::string& folderPath, const TRemoteItem& item) override;
  bool Download(const TRemoteFile& file) override;

 private:
  TSftpClient& client_;
  TSftpLogin login_;
  IHostKeyTrust& trust_;
  TFetchReport& report_;
};
