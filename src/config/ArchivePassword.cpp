#include "config/ArchivePassword.h"

#include "config/Keyring.h"
#include "config/SecretFile.h"
#include "platform/UserFolders.h"

TArchivePassword LookUpArchivePassword(const ArchiverSettings& settings, const std::string& programFolder) {
  if (!settings.ArchivePasswordFile.empty()) {
    TSecretFile file = ReadSecretFile(platform::ExpandHomeFolder(settings.ArchivePasswordFile));
    if (!file.Secret) return {std::nullopt, std::move(file.Problem)};
    if (file.Secret->empty()) return {std::nullopt, "the password file " + settings.ArchivePasswordFile + " is empty"};
    return {std::move(file.Secret), {}};
  }
  TKeyringRead read = ReadKeyringSecret(KeyringKey(kArchivePasswordSecret, programFolder));
  if (read.Status != TKeyringStatus::Done || read.Secret.empty()) {
    return {std::nullopt, "no password file is named and " +
                              (read.Status == TKeyringStatus::Done ? std::string("the keyring's entry is empty") : read.Problem)};
  }
  return {std::move(read.Secret), {}};
}

bool StoreArchivePassword(const std::string& password, const std::string& programFolder, std::string& problem) {
  return WriteKeyringSecret(KeyringKey(kArchivePasswordSecret, programFolder), password, problem) == TKeyringStatus::Done;
}
