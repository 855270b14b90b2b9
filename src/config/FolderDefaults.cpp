/*
 * Works out, from the program folder's kind and path, which archive folder a settings file without
 * one means, and whether an installed copy is starting for the first time.
 */
#include "config/FolderDefaults.h"

#include "platform/FileFacts.h"
#include "platform/UserFolders.h"

std::string SuggestedArchiveFolder() { return platform::HomeFolder() + "Backups/Nolt2/"; }

std::string DefaultArchiveFolder(const platform::TProgramFolder& programFolder) {
  return programFolder.Kind == platform::ProgramFolderKind::PerUser ? SuggestedArchiveFolder() : programFolder.Path;
}

bool IsFirstStart(const platform::TProgramFolder& programFolder) {
  return programFolder.Kind == platform::ProgramFolderKind::PerUser &&
         !platform::GetFileFacts(programFolder.Path + "Nolt2.ini").has_value();
}
