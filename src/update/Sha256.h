#pragma once

#include <string>
#include <string_view>

namespace update {

// The SHA-256 of the bytes in lower-case hexadecimal, as sha256sum prints it;
// empty when it cannot be computed.
std::string Sha256Hex(std::string_view bytes);

}  // namespace update
