#include "app/ProgramExitCode.h"

// Maps the start-up archive's outcome to 0, 2 or 1; the result is 0 whenever no start-up archive
// was requested.
int ProgramExitCode(const TArchiver& archiver) {
  if (!archiver.StartupArchiveRequested) return 0;
  switch (archiver.LastRun().Outcome()) {
    case TRunOutcome::Archived:
      return 0;
    case TRunOutcome::ArchivedWithErrors:
      return 2;
    case TRunOutcome::NoArchive:
      break;
  }
  return 1;
}
