/*
 * Runs the offsite copy from the command line: it loads the settings, copies the waiting archives
 * with termination signals as the only stop, and turns the outcome into an exit code and one line
 * of text. Exit code 2 means a failure after some archive was copied. Exit code 1 means a failure
 * before any copy, a busy copy, or a missing or unparseable destination.
 */
#include "offsite/OffsiteCommand.h"

#include <ostream>

#include "offsite/OffsiteCopy.h"
#include "platform/StopOnSignals.h"
#include "runs/FormatText.h"
#include "runs/OffsiteText.h"

TOffsiteCommandResult CopyFromCommandLine(const ArchiverSettings& settings, bool archivesEncrypted,
                                          const TMessageTable& texts) {
  if (settings.OffsiteDestination.empty()) return {1, texts[otNotConfigured]};
  const auto destination = offsite::ParseDestination(settings.OffsiteDestination);
  if (!destination) {
    return {1, FormatText(texts[otFailed], {settings.OffsiteDestination,
                                            FormatText(texts[otBadDestination], {settings.OffsiteDestination})})};
  }
  const offsite::TOffsiteJob job{settings.ArchiveFolder, *destination,
                                 static_cast<std::size_t>(settings.OffsiteKeptCount), archivesEncrypted,
                                 settings.TestArchiveAfterRun};
  // This object is held for the whole copy; the stop check below asks TStopOnSignals::Stopped.
  const platform::TStopOnSignals signals;
  const auto outcome = offsite::CopyWaitingArchives(job, texts, {{}, [] { return platform::TStopOnSignals::Stopped(); }});
  if (outcome.Busy) return {1, texts[otBusy]};
  if (outcome.Failure) {
    return {outcome.Copied > 0 ? 2 : 1, FormatText(texts[otFailed], {destination->Root, *outcome.Failure})};
  }
  if (outcome.Copied == 0) return {0, {}};
  return {0, FormatText(texts[otCopied], {destination->Root})};
}

int RunOffsiteCommand(const SettingsFiles& files, const TMessageTable& texts, std::ostream& out, std::ostream& err) {
  ArchiverSettings settings;
  SourceList sources;
  RemoteList remotes;
  LoadSettings(files, settings, sources, remotes);
  const TOffsiteCommandResult result =
      CopyFromCommandLine(settings, settings.EncryptArchives, texts);
  // Success lines go to out and failures to err; an empty line, as when nothing was copied, prints
  // nothing.
  if (!result.Line.empty()) (result.ExitCode == 0 ? out : err) << result.Line << '\n';
  return result.ExitCode;
}
