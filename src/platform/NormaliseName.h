#pragma once

#include <string>
#include <string_view>

namespace platform {

// Several instances of one window ("Form4", "Form4_1") share their stored
// entries and translations: a trailing "_" followed by an integer is cut off.
std::string NormaliseName(std::string_view name);

}  // namespace platform
