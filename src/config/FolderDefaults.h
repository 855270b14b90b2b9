#pragma once

#include <string>

#include "platform/ProgramFolder.h"

// ~/Backups/Nolt2/: the archive folder an installed copy suggests on its first
// start and means while none is set.
std::string SuggestedArchiveFolder();

// The archive folder a settings file without one means: the program folder,
// except for an installed copy, whose program folder holds the user's
// configuration; archives must not land there unseen, so it means the
// suggested folder, which only the settings dialog makes, and a run into it
// fails with a message that names it until then.
std::string DefaultArchiveFolder(const platform::TProgramFolder& programFolder);

// An installed copy started without a settings file: the settings dialog
// opens once the window is up.
bool IsFirstStart(const platform::TProgramFolder& programFolder);
