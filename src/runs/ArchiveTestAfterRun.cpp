/*
 * Runs the restore engine's test over a just-made archive and turns its failed items and summary
 * into log lines and the run's error count.
 */
#include "runs/ArchiveTestAfterRun.h"

#include "restore/Restore.h"

bool TestArchiveAfterRun(const std::string& archivePath, const std::string& password,
                         const TArchiveTestContext& context) {
  // The test's lines must start on their own, not after an unfinished progress line.
  context.Log.EndOpenLine();
  TRestoreSummary summary;
  try {
    TRestore archive(archivePath, context.ProcessMessages, password, context.KnownKeys);
    archive.Threads = context.OneThread ? 1 : 0;
    TRestoreEvents events;
    events.ProcessMessages = context.ProcessMessages;
    events.OnProgress = context.ShowPercent;
    events.StopRequested = context.StopRequested;
    events.OnItem = [&context](const TItemReport& report) {
      // Only failures are logged and counted; items that pass say nothing.
      if (report.Outcome != TItemOutcome::Failed) return;
      context.Log.WriteLine(report.Name + " - Error: " + report.Reason);
      ++context.ErrorCount;
    };
    summary = archive.Test({}, events, true);
  } catch (const std::exception& error) {
    context.Log.WriteLine(archivePath + " - Error: the archive cannot be tested: " + error.what());
    ++context.ErrorCount;
    return false;
  }
  // For 12 passed and 1 failed this gives "12 files passed, 1 failed"; with no failures the second
  // part is left out.
  const std::string counts = std::to_string(summary.Passed) + " files passed" +
                             (summary.Failed > 0 ? ", " + std::to_string(summary.Failed) + " failed" : "");
  context.Log.WriteLine((summary.Stopped ? "Archive test not finished, stopped: " : "Archive tested: ") + counts);
  return summary.Stopped;
}
