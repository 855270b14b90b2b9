/*
 * Turns the command line and a run's outcome into the program's exit code.
 */
#include "app/core/ProgramExitCode.h"

#include "platform/CaseInsensitive.h"

bool IsStartupArchiveRequested(const std::vector<std::string>& arguments) {
  // START in any letter case, only as the first argument: "start" counts, "STARTDELAY=5" does not.
  return !arguments.empty() && platform::ToUpperAscii(arguments.front()) == "START";
}

int ProgramExitCode(TRunOutcome outcome) {
  switch (outcome) {
    case TRunOutcome::Archived:
      return 0;
    case TRunOutcome::ArchivedWithErrors:
      return 2;
    case TRunOutcome::NoArchive:
      break;
  }
  // NoArchive, or any other value, gives 1.
  return 1;
}
