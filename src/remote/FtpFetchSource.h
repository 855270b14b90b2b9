#pragma once

#include "remote/FetchSource.h"
#include "remote/FtpClient.h"

// Fetching over FTP: while the server is waited for, the window keeps working
// and Stop is heard.
class TFtpFetchSource final : public IFetchSource {
 public:
  TFtpFetchSource(TFtpClient& client, TFtpLogin login, TFetchReport& report)
      : client_(client), login_(std::move(login)), report_(report) {}

  void Connect() override;
  void Close() override { client_.Disconnect(); }
  std::vector<TRemoteItem> ListFolder(const std::string& folderPath) override;
  // The listing cannot tell what a link stands for; links are not fetched
  // by a wildcard.
  TRemoteItem Resolve(const std::string&, const TRemoteItem& item) override { return item; }
  bool Download(const TRemoteFile& file) override;

 private:
  TFtpProgress Waiting();

  TFtpClient& client_;
  TFtpLogin login_;
  TFetchReport& report_;
};
