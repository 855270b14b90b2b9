#pragma once

#include <string>
#include <vector>

#include "runs/ArchiveRun.h"

// The start-up archive asked for on the command line: the first argument is
// "START" in any letter case.
bool IsStartupArchiveRequested(const std::vector<std::string>& arguments);

// The process's exit code, so that a start-up archive made from a shell or a
// service tells its outcome: 0 when it was made without errors, 1 when no
// archive was made, 2 when the archive was made but its log counts errors.
int ProgramExitCode(TRunOutcome outcome);
