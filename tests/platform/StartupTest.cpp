/*
 * Table test of StartDelayMilliseconds. It reads seconds from the first argument holding
 * "STARTDELAY=", matched in any letter case and anywhere inside the argument, and returns
 * milliseconds.
 */
#include <gtest/gtest.h>

#include "platform/StartDelay.h"

using platform::StartDelayMilliseconds;

TEST(StartDelay, TakesTheFirstMarkedArgument) {
  using Args = std::vector<std::string>;
  // The separator argument allows a comma: with ',' both "2,5" and "2.5" give 2500, and with '.'
  // "2,5" gives 0. Values are rounded, so 0.0015 s gives 2 and 0.0004 s gives 0. Negative, empty,
  // infinite or non-numeric values give 0, as do arguments without the marker.
  const struct {
    Args arguments;
    char separator;
    std::int64_t milliseconds;
  } cases[] = {
      {{"STARTDELAY=30"}, '.', 30000},
      {{"/startdelay=2,5"}, ',', 2500},
      {{"/startdelay=2.5"}, ',', 2500},
      {{"StartDelay=0.0004"}, '.', 0},
      {{"STARTDELAY=0.0015"}, '.', 2},
      {{"STARTDELAY=5", "START"}, '.', 5000},
      {{"START", "x-STARTDELAY=1"}, '.', 1000},
      {{"STARTDELAY=abc", "STARTDELAY=5"}, '.', 0},  // only the first counts
      {{"STARTDELAY=2,5"}, '.', 0},
      {{"STARTDELAY=-5"}, '.', 0},
      {{"STARTDELAY="}, '.', 0},
      {{"STARTDELAY=inf"}, '.', 0},
      {{"START"}, '.', 0},
      {{}, '.', 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(StartDelayMilliseconds(c.arguments, c.separator), c.milliseconds)
        << (c.arguments.empty() ? "" : c.arguments[0]);
  }
}
