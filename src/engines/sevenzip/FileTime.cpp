/*
 * Converts between Unix seconds and the library's tick counts by scaling to ticks and shifting by
 * the Unix epoch's tick count.
 */
#include "engines/sevenzip/FileTime.h"

namespace lib7z {
namespace {

constexpr std::int64_t kTicksPerSecond = 10'000'000;
constexpr std::int64_t kUnixEpochInTicks = 116'444'736'000'000'000;

}  // namespace

std::uint64_t FileTimeTicksFromUnix(std::int64_t unixSeconds) {
  const std::int64_t ticks = unixSeconds * kTicksPerSecond + kUnixEpochInTicks;
  // Times at or before the library's epoch become 0, the value read back as a missing stamp.
  return ticks > 0 ? static_cast<std::uint64_t>(ticks) : 0;
}

TDateTime LocalDateTimeFromFileTime(std::uint64_t ticks) {
  if (ticks == 0) return 0;
  const std::int64_t sinceUnixEpoch = static_cast<std::int64_t>(ticks) - kUnixEpochInTicks;
  std::int64_t seconds = sinceUnixEpoch / kTicksPerSecond;
  std::int64_t rest = sinceUnixEpoch % kTicksPerSecond;
  // Division truncates toward zero, so before 1970 the rest is moved into [0, 1 s): −0.5 s becomes
  // −1 s plus 0.5 s.
  if (rest < 0) {
    rest += kTicksPerSecond;
    --seconds;
  }
  return platform::FromUnixTime(static_cast<std::time_t>(seconds)) +
         static_cast<double>(rest) / kTicksPerSecond * platform::kOneSecond;
}

}  // namespace lib7z
