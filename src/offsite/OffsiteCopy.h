#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include "offsite/OffsiteDestination.h"
#include "runs/MessageTable.h"

namespace offsite {

// What a second copy is made with, read from the settings.
struct TOffsiteJob {
  std::string ArchiveFolder;  // ends with "/"
  TDestination Destination;
  // Copies kept at the destination; 0: as many as the archive folder holds.
  std::size_t Kept = 0;
  // Archives are encrypted: nothing but the archive leaves the machine.
  bool ArchiveOnly = false;
  // Archives are tested after each run: only one that passed is copied.
  bool TestRequired = true;
};

// How the copy is shown and stopped; either may be empty.
struct TOffsiteDisplay {
  std::function<void(const std::string& text, int position, int maximum)> Progress;
  // Polled often while rclone works; true stops the copy (Stop, or the
  // program told to end). It may let the window work.
  std::function<bool()> StopRequested;
};

struct TOffsiteOutcome {
  int Copied = 0;
  std::size_t Waiting = 0;  // archives still without their copy
  bool Busy = false;        // another copy of the program was copying
  bool Stopped = false;
  std::optional<std::string> Failure;  // in the user's words
};

// Copies the archives that wait, oldest first, each verified there before
// its log records it; then deletes at the destination the sets beyond the
// kept count that this program put there. The first failure ends the copy
// (the rest wait for the next time) and is a line in its archive's log.
// Nothing is asked of rclone when nothing waits.
TOffsiteOutcome CopyWaitingArchives(const TOffsiteJob& job, const TMessageTable& texts,
                                    const TOffsiteDisplay& display);

// How many archives of the folder wait for their copy there.
std::size_t CountWaitingArchives(const TOffsiteJob& job);

// Lists the destination within a time-out, for the settings' Test: empty
// when it answered, else what failed.
std::optional<std::string> TestDestination(const std::string& setting, const TMessageTable& texts,
                                           const std::function<bool()>& stopRequested);

}  // namespace offsite
