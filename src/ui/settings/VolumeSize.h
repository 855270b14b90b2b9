#pragma once

#include <cstdint>
#include <optional>
#include <string>

// The volume-size presets of the settings dialog, indexed as the settings
// store's block type.
namespace volumes {

constexpr int kUserDefined = 0;
constexpr int kPresetCount = 5;
// The user's size in KB: below the ZIP writer's smallest volume no run could
// succeed, and above this the size overflows the stored signed 32 bits.
constexpr int kSmallestKB = 64;
constexpr int kLargestKB = 2097151;

// The preset's size; for the user-defined preset, the size of the box's KB
// number. Empty when the box is empty or holds a number outside
// kSmallestKB..kLargestKB: a silent default would split every archive into
// volumes the user never chose.
std::optional<std::int32_t> BlockSizeOf(int preset, const std::string& kilobytes);

}  // namespace volumes
