#pragma once

#include <string>

#include "runs/ArchiveRun.h"
#include "runs/MessageTable.h"

// What a start-up archive (START) tells the shell that asked for it: the exit
// code of ProgramExitCode and one line, printed on stdout when the archive was
// made without errors and on stderr otherwise, so a cron job or a timer can
// tell why a backup is missing.
struct TStartOutcome {
  int ExitCode = 1;  // the run's
  std::string Line;
  // Why the archive's second copy failed, in the user's words; empty when it
  // was made or none is set up.
  std::string CopyFailure;

  // What the process ends with: 2 when the archive was made but its second
  // copy failed.
  int ExitStatus() const { return CopyFailure.empty() ? ExitCode : 2; }
};

// The outcome of the run, in the words the window showed.
TStartOutcome DescribeStartOutcome(const TArchiveRun& run, const TMessageTable& runText);
// The run's line (stdout when it had no errors), then the copy's failure on stderr.
void PrintStartOutcome(const TStartOutcome& outcome);
