#pragma once

#include <iosfwd>
#include <string>

#include "config/ArchiverSettings.h"
#include "config/SettingsStore.h"
#include "runs/MessageTable.h"

// The command line's second copy: "nolt2 OFFSITE" for cron, and the copy
// START makes once its archive is made. Neither needs a display.

struct TOffsiteCommandResult {
  // 0: nothing waits any more; 2: some copies made, a failure left others
  // waiting; 1: nothing could be copied.
  int ExitCode = 0;
  std::string Line;  // what went wrong, else what was done; empty when nothing waited
};

// Copies what waits with the settings given. Ctrl+C, SIGTERM and SIGHUP stop
// the copy (a stopped copy leaves nothing under a final name).
TOffsiteCommandResult CopyFromCommandLine(const ArchiverSettings& settings, bool archivesEncrypted,
                                          const TMessageTable& texts);

// OFFSITE: loads the settings, copies, prints the line in the texts given
// (stdout when all is copied, else stderr) and gives the exit code.
int RunOffsiteCommand(const SettingsFiles& files, const TMessageTable& texts, std::ostream& out, std::ostream& err);
