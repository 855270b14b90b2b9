#pragma once

#include "runs/Archiver.h"

// The process's exit code, so that a start-up archive made from a shell or a
// service tells its outcome: 0 when it was made without errors (and always
// when none was asked for), 1 when no archive was made, 2 when the archive
// was made but its log counts errors.
int ProgramExitCode(const TArchiver& archiver);
