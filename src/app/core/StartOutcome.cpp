#include "app/core/StartOutcome.h"

#include <algorithm>
#include <cstdio>

#include "app/core/ProgramExitCode.h"
#include "platform/FileFacts.h"

TStartOutcome DescribeStartOutcome(const TArchiveRun& run, const TMessageTable& runText) {
  TStartOutcome outcome{ProgramExitCode(run.Outcome()), run.OutcomeText(), {}};
  // No run at all: the program was told to end before it began.
  if (outcome.Line.empty()) outcome.Line = runText[rtRunStopped];
  if (run.Outcome() == TRunOutcome::Archived) {
    outcome.Line = run.ArchivePath() + ": " + outcome.Line;
  } else if (platform::FileExists(run.LogPath())) {
    outcome.Line += " (" + run.LogPath() + ")";
  }
  // The tables break lines with a carriage return; this is one line.
  std::replace(outcome.Line.begin(), outcome.Line.end(), '\r', ' ');
  return outcome;
}

void PrintStartOutcome(const TStartOutcome& outcome) {
  std::FILE* stream = outcome.ExitCode == 0 ? stdout : stderr;
  std::fprintf(stream, "%s\n", outcome.Line.c_str());
  std::fflush(stream);
  if (!outcome.CopyFailure.empty()) std::fprintf(stderr, "%s\n", outcome.CopyFailure.c_str());
}
