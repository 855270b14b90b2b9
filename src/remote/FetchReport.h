#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/DateTime.h"
#include "runs/RemoteFetch.h"

// A remote file on its way to its local copy.
struct TRemoteFile {
  std::string FolderPath;  // absolute
  std::string Name;
  std::string RemotePath;
  std::uint64_t Size = 0;
  TDateTime Modified = 0;  // as a DOS date-time can hold it
  std::string LocalCopy;
};

// What a fetch tells the run while it works: its log lines, its errors, and
// the window's status text, progress bar and Stop command.
class TFetchReport {
 public:
  explicit TFetchReport(TFetchContext& context) : context_(context) {}

  // Text that begins a log line; it reaches the disk at once.
  void Begin(std::string_view text);
  // The end of a line for an outcome that is no failure.
  void End(std::string_view text);
  // The end of a line for a failure, counted as an error of the run.
  void Fail(std::string_view text);
  // A whole line for a failure.
  void FailLine(std::string_view text);

  void ShowName(const std::string& name);
  // The progress bar from 0 for a transfer, and away after it.
  void BeginTransfer(const std::string& name);
  void EndTransfer();
  // Shows how far a transfer is and lets the window work; false once the
  // user asked to stop.
  bool Transferred(const std::string& name, std::uint64_t done, std::uint64_t size);
  // Lets the window work while the server is waited for; false as above.
  bool KeepWaiting();
  bool StopRequested() const;

  // " - Ok", and the copy gets the remote file's time.
  void Succeeded(const TRemoteFile& file);

 private:
  TFetchContext& context_;
};
