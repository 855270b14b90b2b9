#pragma once

#include "remote/FetchSource.h"
#include "remote/SftpClient.h"

// Fetching over SFTP: the connection's own log lines for opening, creating
// and reading a file.
class TSftpFetchSource final : public IFetchSource {
 public:
  TSftpFetchSource(TSftpClient& client, TSftpLogin login, TListingLimits limits, IHostKeyTrust& trust,
                   TFetchReport& report)
      : client_(client), login_(std::move(login)), limits_(limits), trust_(trust), report_(report) {}

  void Connect() override { client_.Open(login_, trust_); }
  void Close() override { client_.Close(); }
  bool IsConnected() const override { return client_.IsActive(); }
  TRemoteListing ListFolder(const std::string& folderPath) override {
    return client_.ListFolder(folderPath, limits_);
  }
  TRemoteItem Resolve(const std::string& folderPath, const TRemoteItem& item) override;
  TFetchOutcome Download(const TRemoteFile& file, const TCopyFolder& into) override;

 private:
  // Reads the file into the copy; false when it ended before its listed size.
  bool Read(TSftpFileReader& reader, TPendingCopy& copy, const TRemoteFile& file, std::uint64_t& done);

  TSftpClient& client_;
  TSftpLogin login_;
  TListingLimits limits_;
  IHostKeyTrust& trust_;
  TFetchReport& report_;
};
