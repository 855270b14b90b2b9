#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "config/ArchiverSettings.h"
#include "runs/RunLog.h"

// What a fetch works with during a run: the open log it writes its lines to,
// the run's error count it adds its failures to, and the window's display.
struct TFetchContext {
  const ArchiverSettings& Settings;
  const RemoteList& Remote;
  TRunLog& Log;
  std::int64_t& ErrorCount;
  std::function<void(const std::string& Text)> ShowStatus;  // with the download image
  std::function<void(bool Shown, int Position)> ShowProgress;
  std::function<void()> ProcessMessages;
  // The user pressed Stop: the fetch ends after the block it is on.
  std::function<bool()> StopRequested;
  // A copy to archive, as soon as its place in the list of copies is known,
  // in the order of that list (see FetchedFiles); none needed.
  std::function<void(const std::string& Copy)> Listed;
};

// Copies the files RemoteList names from the server into "tmp" in the
// archive folder at the start of a run.
class IRemoteFetch {
 public:
  virtual ~IRemoteFetch() = default;
  virtual void FetchRemoteFiles(TFetchContext& context) = 0;
  // The local copies to archive after the local files; empty until a
  // connection succeeded, then kept until the next successful one.
  virtual const std::optional<std::vector<std::string>>& FetchedFiles() const = 0;
  // The server or the remote list changed: the copies of the last connection
  // are no longer what the settings ask for, and are not archived again.
  virtual void ForgetFetchedFiles() = 0;
};
