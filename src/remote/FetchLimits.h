#pragma once

#include <chrono>
#include <cstdint>

#include "config/ArchiverSettings.h"
#include "remote/RemoteListing.h"

// The bounds of one fetch. Besides the listings, the whole fetch ends once it
// has taken as long as TimeoutsPerFetch silences of the server would, within
// the shortest and longest duration: with the default time-out of 30 s, a
// day, the longest a daily backup may wait; with a shorter one, less.
struct TFetchLimits {
  TListingLimits Listing;
  std::uint32_t TimeoutsPerFetch = 2880;
  std::chrono::milliseconds ShortestFetch = std::chrono::hours(1);
  std::chrono::milliseconds LongestFetch = std::chrono::hours(24);
};

// How long the server may stay silent: RemoteTimeout, or 30 s when it is 0
// or less (which would let a silent server hold the run for ever).
std::chrono::milliseconds SilenceLimitOf(const ArchiverSettings& settings);
// How long the whole fetch may take.
std::chrono::milliseconds FetchTimeLimit(const ArchiverSettings& settings, const TFetchLimits& limits);
