/*
 * Fetches the archive password through the stored-secret lookup with the settings' password file,
 * passing on its secret and problem.
 */
#include "config/ArchivePassword.h"

#include "config/StoredSecret.h"

TArchivePassword LookUpArchivePassword(const ArchiverSettings& settings, const std::string& programFolder) {
  TStoredSecret found = LookUpStoredSecret(settings.ArchivePasswordFile, kArchivePasswordSecret, programFolder);
  return {std::move(found.Secret), std::move(found.Problem)};
}

