#pragma once

#include <cstddef>
#include <string>

namespace testsupport {

// Bytes that no compressor can shrink; the same seed gives the same bytes.
std::string RandomBytes(std::size_t size, unsigned seed = 1);

}  // namespace testsupport
