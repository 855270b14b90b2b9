#include "app/ProgramExitCode.h"

#include "platform/FileFacts.h"

int ProgramExitCode(const TArchiver& archiver) {
  if (!archiver.StartupArchiveRequested) return 0;
  const TArchiveRun& run = archiver.LastRun();
  if (run.ArchivePath().empty() || !platform::FileExists(run.ArchivePath())) return 1;
  return run.ErrorCount() > 0 ? 2 : 0;
}
