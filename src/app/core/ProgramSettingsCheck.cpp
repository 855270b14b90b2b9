/*
 * Returns the refusal for the first program-folder file that another user could change.
 */
#include "app/core/ProgramSettingsCheck.h"

#include "platform/OthersAccess.h"
#include "remote/KnownHostsFile.h"

std::string ProgramSettingsRefusal(const SettingsFiles& files) {
  for (const std::string& file : {files.Ini.FileName(), files.SourceListFile(), files.RemoteListFile(),
                                  KnownHostsFileIn(files.ProgramFolder)}) {
    // Later files go unchecked once one refuses.
    if (const auto open = platform::FindOpenToOthers(file)) return open->Refusal(file);
  }
  return {};
}
