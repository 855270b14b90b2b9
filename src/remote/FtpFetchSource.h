#pragma once

#include "remote/FetchSource.h"
#include "remote/FtpClient.h"

// Fetching over FTP: while the server is waited for, the window keeps working
// and Stop is heard.
class TFtpFetchSource final : public IFetchSource {
 public:
  TFtpFetchSource(TFtpClient& client, TFtpLogin login, TListingLimits limits, IHostKeyTrust& trust,
                  TFetchReport& report)
      : client_(client), login_(std::move(login)), limits_(limits), trust_(trust), report_(report) {}

  void Connect() override;
  void Close() override { client_.Disconnect(); }
  // The library connects again by itself when a failure ended the connection.
  bool IsConnected() const override { return client_.IsConnected(); }
  TRemoteListing ListFolder(const std::string& folderPath) override;
  // A link is asked for what the server serves under its name.
  TRemoteItem Resolve(const std::string& folderPath, const TRemoteItem& item) override;
  TFetchOutcome Download(const TRemoteFile& file, const TCopyFolder& into) override;

 private:
  TFtpProgress Waiting();

  TFtpClient& client_;
  TFtpLogin login_;
  TListingLimits limits_;
  IHostKeyTrust& trust_;
  TFetchReport& report_;
};
