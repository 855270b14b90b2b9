#pragma once

#include <string_view>

namespace update {

// Dotted versions compared part by part from the left as whole numbers, over
// the longer of the two, a missing part counting as 0 (2.1.0 equals 2.1, and
// 2.0.1.1 is newer than 2.0.1). A part that is not a number counts as 0.
bool IsNewerVersion(std::string_view installed, std::string_view newest);

}  // namespace update
