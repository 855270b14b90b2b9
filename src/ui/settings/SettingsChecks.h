#pragma once

#include <optional>
#include <string>
#include <string_view>

// Checks the settings dialog makes before any value is taken over.
namespace checks {

// A decimal whole number from 0 to the largest int, blanks around it allowed;
// empty for anything else.
std::optional<int> WholeNumber(std::string_view text);

// The first of the ";"-separated exclusion masks that the 7z runs' matcher
// would refuse (and so match nothing with); empty when all are sound.
std::optional<std::string> MalformedExclusionMask(const std::string& masks);

// A text holding a line break cannot be one line of a list file.
bool HasLineBreak(std::string_view text);

}  // namespace checks
