#pragma once

#include <cstdint>

#include "platform/DateTime.h"

// The library's time stamps count 100 ns ticks since 1601-01-01 UTC.
namespace lib7z {

std::uint64_t FileTimeTicksFromUnix(std::int64_t unixSeconds);
// Local time; 0 for a missing stamp (0 ticks).
TDateTime LocalDateTimeFromFileTime(std::uint64_t ticks);

}  // namespace lib7z
