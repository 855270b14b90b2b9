#pragma once

#include <string>

#include "runs/ArchiveRun.h"
#include "runs/MessageTable.h"

// What a start-up archive (START) tells the shell that asked for it: the exit
// code of ProgramExitCode and one line, printed on stdout when the archive was
// made without errors and on stderr otherwise, so a cron job or a timer can
// tell why a backup is missing.
struct TStartOutcome {
  int ExitCode = 1;
  std::string Line;
};

// The outcome of the run, in the words the window showed.
TStartOutcome DescribeStartOutcome(const TArchiveRun& run, const TMessageTable& runText);
void PrintStartOutcome(const TStartOutcome& outcome);
