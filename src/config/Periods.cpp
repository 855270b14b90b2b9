/*
 * Turns the stored period values into start and end times, and fills in the ends of periods that
 * were stored without them.
 */
#include "config/Periods.h"

#include "config/TimeText.h"

std::vector<TPeriod> ReadPeriods(const std::vector<std::string>& values) {
  std::vector<TPeriod> periods;
  for (std::size_t i = 0; i + 1 < values.size(); i += 2) {
    const auto from = ParseTimeText(values[i]);
    if (!from) continue;
    const std::string& endText = values[i + 1];
    if (endText.empty()) {
      periods.push_back({*from, *from + platform::kOneSecond});
    } else if (const auto to = ParseTimeText(endText)) {
      periods.push_back({*from, *to});
    }
  }
  return periods;
}

void DerivePeriodEnds(std::vector<TPeriod>& periods) {
  for (std::size_t k = 0; k < periods.size(); ++k) {
    // The modulo takes the last period back to the first. For example, starts 08:00:00 and
    // 20:00:00 give ends 19:59:59 and 07:59:59. A single period ends one second before its own
    // start.
    periods[k].To = periods[(k + 1) % periods.size()].From - platform::kOneSecond;
  }
}
