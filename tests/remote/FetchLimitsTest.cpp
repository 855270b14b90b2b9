#include <gtest/gtest.h>

#include "remote/FetchLimits.h"

// The time a whole fetch may take follows the time-out, within an hour and a day.
TEST(FetchTimeLimit, FollowsTheTimeoutWithinAnHourAndADay) {
  using std::chrono::hours;
  using std::chrono::milliseconds;
  const struct {
    int timeout;
    milliseconds limit;
  } cases[] = {
      {30000, hours(24)},                 // the default
      {3000, milliseconds(2880 * 3000)},  // 2.4 hours
      {100, hours(1)},
      {0, hours(24)},  // no time-out: the default
      {120000, hours(24)},
  };
  for (const auto& c : cases) {
    ArchiverSettings settings;
    settings.RemoteTimeout = c.timeout;
    EXPECT_EQ(FetchTimeLimit(settings, TFetchLimits{}), c.limit) << c.timeout;
  }
}
