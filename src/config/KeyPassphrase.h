#pragma once

#include <string>

#include "config/StoredSecret.h"

// The name of the private key passphrase's keyring entry (see KeyringKey).
inline constexpr const char* kKeyPassphraseSecret = "key passphrase";

// The passphrase of the remote server's private key: the first line of the
// passphrase file when the settings name one, else the keyring's entry of
// the program folder.
TStoredSecret LookUpKeyPassphrase(const std::string& passphraseFile, const std::string& programFolder);
