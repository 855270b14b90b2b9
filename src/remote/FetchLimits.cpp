/*
 * Turns the settings' time-out into how long the server may be silent and how long a whole fetch
 * may take.
 */
#include "remote/FetchLimits.h"

#include <algorithm>

namespace {

constexpr std::chrono::milliseconds kDefaultSilence{30000};

}  // namespace

std::chrono::milliseconds SilenceLimitOf(const ArchiverSettings& settings) {
  return settings.RemoteTimeout > 0 ? std::chrono::milliseconds(settings.RemoteTimeout) : kDefaultSilence;
}

std::chrono::milliseconds FetchTimeLimit(const ArchiverSettings& settings, const TFetchLimits& limits) {
  const auto scaled = SilenceLimitOf(settings) * limits.TimeoutsPerFetch;
  // std::max keeps the upper bound at least the lower one, as std::clamp needs; a 10 s time-out
  // gives 28,800 s, 8 h.
  return std::clamp(scaled, limits.ShortestFetch, std::max(limits.ShortestFetch, limits.LongestFetch));
}
