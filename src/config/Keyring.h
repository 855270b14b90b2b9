#pragma once

#include <string>

// Secrets in the desktop keyring (the Secret Service of GNOME Keyring or
// KWallet), each under a key of this program. Every call waits for the
// keyring at most a bounded time and needs no window: QtCore and QtDBus only.
// Programs that seldom need a secret reach this code through a module loaded
// at the first call (app/core/LazyKeyring.cpp), so as not to map the D-Bus
// libraries for every run.
enum class TKeyringStatus {
  Done,         // read, written or deleted
  NotFound,     // the keyring is there but holds no such entry
  Unreachable,  // no keyring (no session bus, none running), or it refused
};

struct TKeyringRead {
  TKeyringStatus Status = TKeyringStatus::Unreachable;
  std::string Secret;
  std::string Problem;  // why not, in English, for a log; empty when read
};

// The key of a secret of the program folder: two program folders are two
// programs, with secrets of their own.
inline std::string KeyringKey(const std::string& secretName, const std::string& programFolder) {
  return secretName + " " + programFolder;
}

TKeyringRead ReadKeyringSecret(const std::string& key);
// problem is filled when the result is not Done.
TKeyringStatus WriteKeyringSecret(const std::string& key, const std::string& secret, std::string& problem);
TKeyringStatus DeleteKeyringSecret(const std::string& key, std::string& problem);
