#pragma once

#include <optional>
#include <string>

#include "config/ArchiverSettings.h"

// The name of the archive password's keyring entry (see KeyringKey).
inline constexpr const char* kArchivePasswordSecret = "archive password";

struct TArchivePassword {
  std::optional<std::string> Password;
  std::string Problem;  // why there is none, in English; names a refused file
};

// The password archives are enciphered and read with: the first line of the
// password file when the settings name one (a file others can read is
// refused), else the keyring's entry of the program folder.
TArchivePassword LookUpArchivePassword(const ArchiverSettings& settings, const std::string& programFolder);

// Keeps the password typed in the settings in the keyring entry of the
// program folder; false with the reason when no keyring took it.
bool StoreArchivePassword(const std::string& password, const std::string& programFolder, std::string& problem);
