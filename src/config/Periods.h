#pragma once

#include <string>
#include <vector>

#include "config/ArchiverSettings.h"

// The periods from the values of the periods section in file order (the key
// names do not matter): values are paired by position, start then end. A pair
// whose start, or whose non-empty end, is no time is dropped; an empty end
// makes a one-second period; a last value without a partner is ignored. The
// stored order stays.
std::vector<TPeriod> ReadPeriods(const std::vector<std::string>& values);

// Each period ends one second before the next one starts, the last one second
// before the first; no wrap is applied, so a start at 00:00:00 gives an end of
// minus one second.
void DerivePeriodEnds(std::vector<TPeriod>& periods);
