#include "engines/sevenzip/SevenZipVolumeNames.h"

#include <cstdio>

#include "platform/FileFacts.h"

namespace {

constexpr std::size_t kLeastDigits = 3;

// The archive name of a volume's name: without its "." and number.
std::string SetNameOf(const std::string& path) {
  const auto dot = path.rfind('.');
  if (dot == std::string::npos || path.size() - dot - 1 < kLeastDigits || path.find('/', dot) != std::string::npos) {
    return {};
  }
  for (std::size_t i = dot + 1; i < path.size(); ++i) {
    if (path[i] < '0' || path[i] > '9') return {};
  }
  return path.substr(0, dot);
}

}  // namespace

std::string SevenZipVolumeName(const std::string& archivePath, std::size_t partNumber) {
  char number[24];
  std::snprintf(number, sizeof number, ".%0*zu", static_cast<int>(kLeastDigits), partNumber);
  return archivePath + number;
}

std::vector<std::string> SevenZipVolumesOf(const std::string& path) {
  const std::string set = SetNameOf(path);
  if (set.empty() || !platform::FileExists(SevenZipVolumeName(set, 1))) return {path};
  std::vector<std::string> volumes;
  for (std::size_t part = 1;; ++part) {
    std::string volume = SevenZipVolumeName(set, part);
    if (!platform::FileExists(volume)) break;
    volumes.push_back(std::move(volume));
  }
  return volumes;
}
