#pragma once

#include <optional>
#include <string>

// A secret of the program folder: the first line of the file the settings
// name for it (its owner's own, closed to others), else its keyring entry.
struct TStoredSecret {
  std::optional<std::string> Secret;
  std::string Problem;  // why there is none, in English; names a refused file
  // Where it was found, for a message that it does not fit: the file's
  // path, or "the keyring".
  std::string Source;
};

TStoredSecret LookUpStoredSecret(const std::string& file, const std::string& keyringName,
                                 const std::string& programFolder);

// Keeps a secret typed in the settings in its keyring entry of the program
// folder; false with the reason when no keyring took it.
bool StoreSecretInKeyring(const std::string& keyringName, const std::string& secret, const std::string& programFolder,
                          std::string& problem);
