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
