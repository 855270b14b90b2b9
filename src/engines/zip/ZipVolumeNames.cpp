#include "engines/zip/ZipVolumeNames.h"

#include <cstdio>
#include <string_view>

#include "platform/FileFacts.h"

namespace {

constexpr std::string_view kTemporaryExtension = ".tmp";
constexpr std::size_t kTemporaryDigits = 8;

std::string PartSuffix(unsigned partNumber) {
  char suffix[16];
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

std::string TemporaryArchiveName(const std::string& archivePath, std::uint32_t random) {
  char suffix[32];
  std::snprintf(suffix, sizeof suffix, ".%0*x", static_cast<int>(kTemporaryDigits), static_cast<unsigned>(random));
  return archivePath + suffix + std::string(kTemporaryExtension);
}

bool IsTemporaryArchiveName(std::string_view fileName, std::string_view archiveFileName) {
  if (!fileName.starts_with(archiveFileName)) return false;
  std::string_view suffix = fileName.substr(archiveFileName.size());
  if (!suffix.starts_with('.') || !suffix.ends_with(kTemporaryExtension)) return false;
  const std::string_view digits = suffix.substr(1, suffix.size() - 1 - kTemporaryExtension.size());
  return digits.size() == kTemporaryDigits &&
         digits.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}
