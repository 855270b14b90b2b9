#pragma once

#include <cstdint>

#include "engines/sevenzip/LibraryInterfaces.h"

namespace lib7z {

// Moves a stream position as lseek does: origin 0 counts from the start, 1
// from the position, 2 from `end`. A position before the start is refused.
HRESULT SeekPosition(std::uint64_t& position, std::uint64_t end, std::int64_t offset, std::uint32_t origin,
                     std::uint64_t* newPosition);

}  // namespace lib7z
