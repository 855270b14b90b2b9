#pragma once

#include <cstddef>

#include "runs/MessageTable.h"

// The second copy's texts; the window translates the table as "OffsiteText"
// like its "RunText".
enum OffsiteTextIndex : std::size_t {
  otCopying = 0,
  otCopied = 1,
  otFailed = 2,
  otWaiting = 3,
  otNotInstalled = 4,
  otNoSuchRemote = 5,
  otAccessDenied = 6,
  otNoSpace = 7,
  otTimedOut = 8,
  otUnreachable = 9,
  otNotFound = 10,
  otNotVerified = 11,
  otFolderMissing = 12,
  otStopped = 13,
  otReachable = 14,
  otBadDestination = 15,
  otRcloneSaid = 16,
  otArchiveMissing = 17,
  otNotConfigured = 18,
  otBusy = 19,
  otTesting = 20,
  otReadOnly = 21,
  otFolderFailed = 22,
  otCannotVerify = 23,
};

TMessageTable BuiltInOffsiteText();
