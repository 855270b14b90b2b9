/*
 * Builds part file names from the archive path and a part number that starts at 1.
 */
#include "engines/zip/ZipVolumeNames.h"

#include <cstdio>

#include "platform/FileFacts.h"

namespace {

std::string PartSuffix(unsigned partNumber) {
  char suffix[16];
  // At least two digits: part 1 gives ".z01", part 123 gives ".z123".
  std::snprintf(suffix, sizeof suffix, ".z%02u", partNumber);
  return suffix;
}

}  // namespace

std::string VolumePartName(const std::string& archivePath, unsigned partNumber) {
  return platform::ChangeExtension(archivePath, PartSuffix(partNumber));
}

std::string EarlierVolumePartName(const std::string& archivePath, unsigned partNumber) {
  return platform::ChangeExtension(archivePath, "") + ".zip" + PartSuffix(partNumber);
}
