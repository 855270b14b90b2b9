#pragma once

#include <string>

#include "config/SettingsStore.h"

// The program folder's files decide what is packed, where it goes and which
// servers are trusted: while another user could change one of them, none is
// followed. Empty when all may be read, else what the user is to do.
std::string ProgramSettingsRefusal(const SettingsFiles& files);
