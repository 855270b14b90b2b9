#pragma once

#include <optional>
#include <string>

namespace offsite {

// The file's digest in lower-case hexadecimal, by the name rclone gives the
// hash ("md5", "sha256"); empty when the file cannot be read or the hash is
// unknown.
std::optional<std::string> FileDigestHex(const std::string& path, const std::string& hashName);

}  // namespace offsite
