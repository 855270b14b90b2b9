#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "remote/FetchFolders.h"
#include "remote/FetchReport.h"
#include "remote/FetchSource.h"
#include "remote/LocalCopy.h"
#include "remote/RemoteItem.h"
#include "runs/RemoteFetch.h"

// One connection of a run: connect, make "tmp" anew, fetch what every line
// of the remote list names, close. Every file asked for is archived or named
// in the log as an error, also when the fetch runs out of time.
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
  // Where the copies of one remote folder go, and where the previous ones are.
  struct TLocalFolders {
    std::string FolderPath;  // remote
    std::string Copies;      // path of the local folder, ends with "/"
    TCopyFolder CopyFolder;
    TCopyFolder PreviousFolder;
  };

  bool Connect();
  // Adds the copies of a line to the list; none when its folder could not be listed.
  void FetchEntry(const std::string& line);
  bool ListFolder(const std::string& folderPath);
  // Lists the copies that arrived whose names match the mask.
  void FetchAll(const TLocalFolders& folders, const std::string& mask);
  // Adds a copy to the list, once, and says so at once.
  void List(std::string copy);
  void FetchNamed(const TLocalFolders& folders, const std::string& name);
  TFetchOutcome FetchFile(const TRemoteItem& item, const TLocalFolders& folders);
  // Connects again when a failure ended the connection; false, said in the
  // log, when that fails.
  bool StayConnected();
  bool IsUnchanged(const TRemoteFile& file, const TCopyFolder& previous) const;
  // True once the fetch's time is up; the first time, the log says so.
  bool OutOfTime();
  // A line for each file of the listing from the index on that a wildcard would take.
  void NameNotFetched(std::size_t from, std::string_view why);

  TFetchContext& context_;
  IFetchSource& source_;
  TFetchReport& report_;
  TFetchFolders folders_;
  std::optional<std::string> listedFolder_;
  std::vector<TRemoteItem> listing_;
  // What became of each copy path this run. A copy is made once: a name
  // listed twice, or named and taken by a wildcard too, keeps its first copy.
  // And it is listed once: the engines would report the second as a
  // duplicate. One map for both, as a hundred thousand paths held twice
  // would be tens of megabytes.
  struct TCopyState {
    bool Made = false;
    bool Listed = false;
  };
  std::unordered_map<std::string, TCopyState> copies_;
  std::vector<std::string> fetched_;
  bool timeUpSaid_ = false;
  bool connectionGone_ = false;
};
