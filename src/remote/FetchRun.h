#pragma once

#include <optional>
#include <string>
#include <vector>

#include "remote/FetchFolders.h"
#include "remote/FetchReport.h"
#include "remote/FetchSource.h"
#include "remote/RemoteItem.h"
#include "runs/RemoteFetch.h"

// One connection of a run: connect, make "tmp" anew, fetch what every line
// of the remote list names, close.
class TFetchRun {
 public:
  TFetchRun(TFetchContext& context, IFetchSource& source, TFetchReport& report);

  // The local copies to archive, one per line whose folder could be listed;
  // empty when no connection was made (or "tmp" could not be made anew), so
  // that the previous list stays.
  std::optional<std::vector<std::string>> Run();

 private:
  bool Connect();
  // The line's local copy path, or nothing when its folder could not be listed.
  std::optional<std::string> FetchEntry(const std::string& line);
  bool ListFolder(const std::string& folderPath);
  void FetchAll(const std::string& folderPath, const std::string& localFolder);
  void FetchNamed(const std::string& folderPath, const std::string& localFolder, const std::string& name);
  // False when the file had to be downloaded and that failed.
  bool FetchFile(const TRemoteItem& item, const std::string& folderPath, const std::string& localFolder);
  bool IsUnchanged(const TRemoteFile& file, const std::string& previousCopy) const;

  TFetchContext& context_;
  IFetchSource& source_;
  TFetchReport& report_;
  TFetchFolders folders_;
  std::optional<std::string> listedFolder_;
  std::vector<TRemoteItem> listing_;
};
