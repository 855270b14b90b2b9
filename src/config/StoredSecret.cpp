/*
 * Finds the secret for a program folder. When a password file is named, only that file is read.
 * Only when none is named is the keyring entry consulted, under the key built from the keyring
 * name and program folder. StoreSecretInKeyring writes under the same key, so a secret it stores
 * is the one a later lookup without a file finds.
 */
#include "config/StoredSecret.h"

#include "config/Keyring.h"
#include "config/SecretFile.h"
#include "platform/UserFolders.h"

TStoredSecret LookUpStoredSecret(const std::string& file, const std::string& keyringName,
                                 const std::string& programFolder) {
  if (!file.empty()) {
    // The home folder is expanded only for reading; Source and the messages keep the name as it
    // was given.
    TSecretFile read = ReadSecretFile(platform::ExpandHomeFolder(file));
    if (!read.Secret) return {std::nullopt, std::move(read.Problem), file};
    if (read.Secret->empty()) return {std::nullopt, "the password file " + file + " is empty", file};
    return {std::move(read.Secret), {}, file};
  }
  TKeyringRead read = ReadKeyringSecret(KeyringKey(keyringName, programFolder));
  if (read.Status != TKeyringStatus::Done || read.Secret.empty()) {
    return {std::nullopt,
            "no password file is named and " +
                (read.Status == TKeyringStatus::Done ? std::string("the keyring's entry is empty") : read.Problem),
            "the keyring"};
  }
  return {std::move(read.Secret), {}, "the keyring"};
}

bool StoreSecretInKeyring(const std::string& keyringName, const std::string& secret, const std::string& programFolder,
                          std::string& problem) {
  return WriteKeyringSecret(KeyringKey(keyringName, programFolder), secret, problem) == TKeyringStatus::Done;
}
