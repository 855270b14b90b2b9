#include "config/KeyPassphrase.h"

TStoredSecret LookUpKeyPassphrase(const std::string& passphraseFile, const std::string& programFolder) {
  TStoredSecret found = LookUpStoredSecret(passphraseFile, kKeyPassphraseSecret, programFolder);
  // A refused file says what to do with it; without one the user is told both ways.
  if (!found.Secret && passphraseFile.empty()) {
    found.Problem = "type it in the settings or name a file that holds it (" + found.Problem + ")";
  }
  return found;
}

