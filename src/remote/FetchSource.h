#pragma once

#include <string>
#include <vector>

#include "remote/FetchReport.h"
#include "remote/RemoteItem.h"

// One protocol as a fetch uses it, reporting to the run as it goes. Connect
// and ListFolder throw ERemoteError.
class IFetchSource {
 public:
  virtual ~IFetchSource() = default;
  virtual void Connect() = 0;
  virtual void Close() = 0;
  virtual std::vector<TRemoteItem> ListFolder(const std::string& folderPath) = 0;
  // What a listed link stands for, where the protocol can tell; else the item.
  virtual TRemoteItem Resolve(const std::string& folderPath, const TRemoteItem& item) = 0;
  // Fetches the file into its local copy and ends its log line; false when
  // it failed (the failure is logged and counted, no partial copy is left).
  virtual bool Download(const TRemoteFile& file) = 0;
};
