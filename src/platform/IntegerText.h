#pragma once

#include <optional>
#include <string_view>

namespace platform {

// An integer as the settings stores read one: decimal with an optional sign,
// or hexadecimal after "0x" (read as 32 bits, so 0xFFFFFFFF is -1); blanks
// around it are ignored. Empty for anything else, also for values that do not
// fit in 32 bits.
std::optional<int> ParseInteger(std::string_view text);

// Blanks and tabs cut from both ends, as the settings stores read keys and values.
std::string_view TrimBlanks(std::string_view text);

}  // namespace platform
