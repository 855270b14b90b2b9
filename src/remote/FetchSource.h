#pragma once

#include <string>

#include "remote/FetchReport.h"
#include "remote/LocalCopy.h"
#include "remote/RemoteItem.h"
#include "remote/RemoteListing.h"

// One protocol as a fetch uses it, reporting to the run as it goes. Connect
// and ListFolder throw ERemoteError.
class IFetchSource {
 public:
  virtual ~IFetchSource() = default;
  virtual void Connect() = 0;
  virtual void Close() = 0;
  // False once a failure ended the connection.
  virtual bool IsConnected() const = 0;
  virtual TRemoteListing ListFolder(const std::string& folderPath) = 0;
  // What a listed item is: a link what it stands for and an item of unknown
  // kind what the server says of it, where the protocol can ask; an item
  // still of unknown kind is taken for a file.
  virtual TRemoteItem Resolve(const std::string& folderPath, const TRemoteItem& item) = 0;
  // Fetches the file into the folder and ends its log line.
  virtual TFetchOutcome Download(const TRemoteFile& file, const TCopyFolder& into) = 0;
};
