#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/DateTime.h"
#include "remote/LocalCopy.h"
#include "runs/RemoteFetch.h"

// A remote file on its way to its local copy.
struct TRemoteFile {
  std::string FolderPath;  // absolute
  std::string Name;
  std::string RemotePath;
  std::uint64_t Size = 0;
  TDateTime Modified = 0;  // as listed
  // A file whose size the server did not tell is read to its end.
  bool SizeKnown = true;
  bool ModifiedKnown = true;
};

enum class TFetchOutcome {
  Fetched,  // the copy is whole
  Kept,     // the copy is kept and archived, and its line says what differs from the listing
  Failed,   // there is no copy
};

// What the line of a copy that is kept ends with when it differs from the listing.
inline constexpr std::string_view kSizeDiffers = " - File size mishmash";
inline constexpr std::string_view kChangedWhileRead = " - Error: changed while it was read";

// What a fetch tells the run while it works: its log lines, its errors, and
// the window's status text, progress bar and Stop command; and when its time
// is up.
class TFetchReport {
 public:
  using Clock = std::chrono::steady_clock;

  TFetchReport(TFetchContext& context, std::chrono::milliseconds timeLimit);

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
  // user asked to stop or the time is up.
  bool Transferred(const TRemoteFile& file, std::uint64_t done);
  // Lets the window work while the server is waited for; false as above.
  bool KeepWaiting();
  bool StopRequested() const;

  std::chrono::milliseconds TimeLimit() const { return timeLimit_; }
  Clock::time_point Deadline() const { return deadline_; }
  bool TimeUp() const { return Clock::now() >= deadline_; }

  // Gives the copy the remote file's time and its name, and ends its line:
  // " - Ok", or the difference found between the copy and the listing, which
  // is counted while the copy is kept.
  TFetchOutcome Finish(TPendingCopy& copy, const TRemoteFile& file, std::string_view difference);

 private:
  TFetchContext& context_;
  std::chrono::milliseconds timeLimit_;
  Clock::time_point deadline_;
};
