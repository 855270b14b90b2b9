#pragma once

#include <string>
#include <vector>

// START: one archive now, then the program ends with its outcome
// (StartOutcome). A running copy of the same program folder makes it when
// there is one; else this process makes it, without a window, in a
// QCoreApplication: from cron, a timer or a server no display, session bus
// or runtime folder is needed. SIGTERM and SIGHUP stop the run and end it
// with 1. A START handed over by a later copy meanwhile is answered that a
// run is in progress.
int RunStartVerb(int argc, char** argv, const std::vector<std::string>& arguments);
