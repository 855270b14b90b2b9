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

  // The local copies to archive, each once, in the order of the lines: the
  // copy a line names whether it arrived or not, and for a line with a
  // wildcard the copies it made whose names match it. Empty when no
  // connection was made (or "tmp" could not be made anew), so that the
  // previous list stays.
  std::optional<std::vector<std::string>> Run();

 private:
  bool Connect();
  // The copies a line adds to the list; none when its folder could not be listed.
  std::vector<std::string> FetchEntry(const std::string& line);
  bool ListFolder(const std::string& folderPath);
  // The copies that arrived.
  std::vector<std::string> FetchAll(const std::string& folderPath, const std::string& localFolder);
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
