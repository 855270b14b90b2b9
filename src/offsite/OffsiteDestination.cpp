#include "offsite/OffsiteDestination.h"

#include <algorithm>
#include <cctype>

#include "platform/ControlCharacters.h"

namespace offsite {
namespace {

// rclone's own rule for a remote's name: letters, digits, "_", "-", ".", "+",
// "@" and spaces, not beginning with "-" or a space.
bool IsRemoteName(const std::string& name) {
  if (name.empty() || name.front() == '-' || name.front() == ' ') return false;
  return std::all_of(name.begin(), name.end(), [](unsigned char c) {
    return std::isalnum(c) != 0 || c == '_' || c == '-' || c == '.' || c == '+' || c == '@' || c == ' ' || c >= 0x80;
  });
}

std::string WithoutTrailingSlashes(std::string path, std::size_t keep) {
  while (path.size() > keep && path.back() == '/') path.pop_back();
  return path;
}

}  // namespace

std::string TDestination::FileAt(const std::string& name) const {
  if (Root.empty() || Root.back() == '/' || Root.back() == ':') return Root + name;
  return Root + "/" + name;
}

std::optional<TDestination> ParseDestination(const std::string& setting) {
  // rclone serves a file of "[remote:path]/name" and ends the path at the
  // first "]".
  if (setting.empty() || platform::HasControlCharacter(setting) || setting.find(']') != std::string::npos) {
    return std::nullopt;
  }
  if (setting.front() == '/') return TDestination{true, WithoutTrailingSlashes(setting, 1)};
  const auto colon = setting.find(':');
  if (colon == std::string::npos || !IsRemoteName(setting.substr(0, colon))) return std::nullopt;
  return TDestination{false, WithoutTrailingSlashes(setting, colon + 1)};
}

}  // namespace offsite
