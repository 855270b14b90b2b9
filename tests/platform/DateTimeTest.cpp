/*
 * Tests the day-number encoding of date and time, with whole days counted from a zero day and the
 * time of day as the fraction. It also covers decoding to the millisecond, validity checks, and
 * conversions to and from DOS stamps and Unix time.
 */
#include <gtest/gtest.h>

#include "platform/DateTime.h"

using namespace platform;

TEST(DateTime, EncodesKnownDays) {
  // The zero day encodes as 0.0, noon two days later as 2.5, and days before the zero day as
  // negative numbers.
  EXPECT_DOUBLE_EQ(EncodeDateTime({1899, 12, 30, 0, 0, 0, 0}), 0.0);
  EXPECT_DOUBLE_EQ(EncodeDateTime({1900, 1, 1, 12, 0, 0, 0}), 2.5);
  EXPECT_DOUBLE_EQ(EncodeDateTime({2026, 3, 9, 0, 0, 0, 0}), 46090.0);
  EXPECT_DOUBLE_EQ(EncodeDateTime({1601, 1, 1, 0, 0, 0, 0}), -109205.0);
}

TEST(DateTime, DecodeRoundsToTheMillisecond) {
  const DateTimeParts parts = DecodeDateTime(EncodeDateTime({2026, 3, 9, 7, 5, 9, 0}));
  EXPECT_EQ(parts.year, 2026);
  EXPECT_EQ(parts.month, 3);
  EXPECT_EQ(parts.day, 9);
  EXPECT_EQ(parts.hour, 7);
  EXPECT_EQ(parts.minute, 5);
  EXPECT_EQ(parts.second, 9);
  // 0.9999999999 of a day is midnight of the next day, not 23:59:59.999.
  const DateTimeParts almost = DecodeDateTime(46090.9999999999);
  EXPECT_EQ(almost.day, 10);
  EXPECT_EQ(almost.hour, 0);
}

TEST(DateTime, ValidityRejectsImpossibleDates) {
  EXPECT_TRUE(IsValidDateTime({2024, 2, 29, 23, 59, 59, 0}));
  // The 29th of February is valid only in a leap year, and month 13 and hour 24 are out of range.
  EXPECT_FALSE(IsValidDateTime({2023, 2, 29, 0, 0, 0, 0}));
  EXPECT_FALSE(IsValidDateTime({2026, 13, 1, 0, 0, 0, 0}));
  EXPECT_FALSE(IsValidDateTime({2026, 1, 1, 24, 0, 0, 0}));
}

TEST(DateTime, DosDateTimeBothWays) {
  struct Case {
    DateTimeParts in;
    std::uint32_t dos;
    DateTimeParts back;
  };
  // DOS packs the year counted from 1980 into seven bits, then month, day, hour, minute and
  // seconds halved. Nine seconds is stored as 4 and reads back as 8. A year before 1980 clamps to
  // the first DOS moment, and one past 1980 + 127 clamps to the last.
  const Case cases[] = {
      {{2026, 3, 9, 7, 5, 9, 0}, (46u << 25) | (3u << 21) | (9u << 16) | (7u << 11) | (5u << 5) | 4u,
       {2026, 3, 9, 7, 5, 8, 0}},
      {{1979, 12, 31, 23, 59, 59, 0}, (0u << 25) | (1u << 21) | (1u << 16), {1980, 1, 1, 0, 0, 0, 0}},
      {{2200, 1, 1, 0, 0, 0, 0}, (127u << 25) | (12u << 21) | (31u << 16) | (23u << 11) | (59u << 5) | 29u,
       {2107, 12, 31, 23, 59, 58, 0}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ToDosDateTime(EncodeDateTime(c.in)), c.dos) << c.in.year;
    EXPECT_DOUBLE_EQ(FromDosDateTime(c.dos), EncodeDateTime(c.back)) << c.in.year;
  }
  // A damaged stamp reads as the first DOS moment instead of failing.
  EXPECT_DOUBLE_EQ(FromDosDateTime(0xFFFFFFFF), EncodeDateTime({1980, 1, 1, 0, 0, 0, 0}));
}

TEST(DateTime, UnixTimeRoundTripsThroughLocalTime) {
  const std::time_t moment = 1773039909;  // 2026-03-09
  // The round trip passes through local time, so it must hold in whatever zone the machine uses.
  EXPECT_EQ(ToUnixTime(FromUnixTime(moment)), moment);
  // Now must be within two seconds of the system clock read through FromUnixTime.
  EXPECT_NEAR(Now(), FromUnixTime(std::time(nullptr)), 2 * kOneSecond);
}
