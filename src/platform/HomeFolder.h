#pragma once

#include <string>

namespace platform {

// The user's home folder ($HOME), without a trailing "/"; empty when unknown.
std::string HomeFolder();
// "~" and a leading "~/" stand for the home folder; other paths stay.
std::string ExpandHomeFolder(const std::string& path);

}  // namespace platform
