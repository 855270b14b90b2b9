#pragma once

#include <string>

#include "offsite/RcloneDaemon.h"
#include "runs/MessageTable.h"

namespace offsite {

enum class TFailureKind {
  NotInstalled,
  NoSuchRemote,
  AccessDenied,
  ReadOnly,
  NoSpace,
  TimedOut,
  Unreachable,
  NotFound,
  NotVerified,
  FolderMissing,
  ArchiveMissing,
  Stopped,
  BadDestination,
  // A folder's file system refused for a reason of its own.
  FolderFailed,
  // No copy can be verified: the library that makes digests cannot be loaded.
  CannotVerify,
  Other,
};

struct TFailure {
  TFailureKind Kind = TFailureKind::Other;
  // The remote, file or folder the words name; for Other, rclone's own last
  // error line, printable and short; for FolderFailed, the system's words;
  // for CannotVerify, why and what to do.
  std::string Detail;
};

// What went wrong in an rclone call that did not succeed, in the user's
// terms, read from how it ended and what rclone said.
TFailure ClassifyRcloneFailure(const TRcloneReply& reply, const std::string& remoteName);

// The failure in words for the window, the log and standard error.
std::string DescribeFailure(const TFailure& failure, const TMessageTable& texts);

}  // namespace offsite
