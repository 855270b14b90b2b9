#include "ui/settings/VolumeSize.h"

#include "platform/IntegerText.h"

namespace volumes {
namespace {

// Sizes a little below the media they are named after, as the presets have
// always stored them.
constexpr std::int32_t kPresetSizes[kPresetCount] = {0, 1457600, 98078 * 1024, 649 * 1048576, 699 * 1048576};

}  // namespace

std::optional<std::int32_t> BlockSizeOf(int preset, const std::string& kilobytes) {
  if (preset != kUserDefined) return kPresetSizes[preset];
  if (kilobytes.empty() || kilobytes.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
  const auto value = platform::ParseInteger(kilobytes);
  if (!value || *value < kSmallestKB || *value > kLargestKB) return std::nullopt;
  return *value * 1024;
}

}  // namespace volumes
