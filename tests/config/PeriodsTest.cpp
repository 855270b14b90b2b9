/*
 * Tests the conversion between a time of day and its text, and the building of period lists.
 * TDateTime counts days, so one second is platform::kOneSecond and a time of day is a fraction of
 * one; At builds such a value. ReadPeriods pairs text values by position as start and end, and
 * DerivePeriodEnds sets each end from the next start.
 */
#include <gtest/gtest.h>

#include "config/Periods.h"
#include "config/TimeText.h"

namespace {

constexpr double kSecond = platform::kOneSecond;

// For example, At(8, 5, 9) is 29109 seconds, that is 29109 * kSecond of a day.
TDateTime At(int hour, int minute, int second) { return (hour * 3600 + minute * 60 + second) * kSecond; }

// Times are floating-point fractions of a day, so they are compared within a hundredth of a
// second.
void ExpectPeriods(const std::vector<TPeriod>& actual, const std::vector<TPeriod>& expected) {
  ASSERT_EQ(actual.size(), expected.size());
  for (std::size_t i = 0; i < actual.size(); ++i) {
    EXPECT_NEAR(actual[i].From, expected[i].From, kSecond / 100) << "period " << i;
    EXPECT_NEAR(actual[i].To, expected[i].To, kSecond / 100) << "period " << i;
  }
}

}  // namespace

TEST(TimeText, WritesTwentyFourHourTextAndReadsItBack) {
  EXPECT_EQ(FormatTimeText(0), "00:00:00");
  EXPECT_EQ(FormatTimeText(At(8, 5, 9)), "08:05:09");
  // Only the time part counts: a value just under one day gives the last second, minus one second
  // wraps to 23:59:59, and 45000.5 gives noon.
  EXPECT_EQ(FormatTimeText(0.999999), "23:59:59");
  EXPECT_EQ(FormatTimeText(-kSecond), "23:59:59");
  EXPECT_EQ(FormatTimeText(45000.5), "12:00:00");  // a date part does not matter
  // Steps of seven seconds sample the whole day; every formatted time must read back to the same
  // second.
  for (int second = 0; second < 86400; second += 7) {
    const TDateTime time = second * kSecond;
    ASSERT_NEAR(*ParseTimeText(FormatTimeText(time)), time, kSecond / 100) << second;
  }
}

TEST(TimeText, ReadsWhatOtherLocalesWrote) {
  const struct {
    const char* text;
    std::optional<TDateTime> time;
  } cases[] = {
      {"2:00:00", At(2, 0, 0)},      {" 23:59:59 ", At(23, 59, 59)}, {"14:30", At(14, 30, 0)},
      {"2:00:00 ч.", At(2, 0, 0)},   {"9.15.00", At(9, 15, 0)},      {"12:00:00 AM", At(0, 0, 0)},
      {"1:05:00 PM", At(13, 5, 0)},  {"12:30:00 pm", At(12, 30, 0)}, {"24:00:00", {}},
      {"12:60:00", {}},              {"1:2:3:4", {}},                {"13:00:00 PM", {}},
      {"", {}},                      {"abc", {}},                    {"8", {}},
      {"08:00:00x", {}},             {"-1:00:00", {}},               {"123:00", {}},
  };
  for (const auto& c : cases) {
    const auto parsed = ParseTimeText(c.text);
    ASSERT_EQ(parsed.has_value(), c.time.has_value()) << c.text;
    if (parsed) {
      EXPECT_NEAR(*parsed, *c.time, kSecond / 100) << c.text;
    }
  }
}

TEST(Periods, PairsValuesByPosition) {
  using Values = std::vector<std::string>;
  const struct {
    const char* name;
    Values values;
    std::vector<TPeriod> expected;
  } cases[] = {
      {"empty end", {"08:00:00", ""}, {{At(8, 0, 0), At(8, 0, 1)}}},
      {"last value alone", {"08:00:00", "", "12:00:00"}, {{At(8, 0, 0), At(8, 0, 1)}}},
      {"past midnight", {"22:00:00", "02:00:00"}, {{At(22, 0, 0), At(2, 0, 0)}}},
      {"bad start dropped", {"x", "09:00:00", "10:00:00", "11:00:00"}, {{At(10, 0, 0), At(11, 0, 0)}}},
      {"bad end dropped", {"08:00:00", "y", "10:00:00", "11:00:00"}, {{At(10, 0, 0), At(11, 0, 0)}}},
      {"empty start dropped", {"", "09:00:00"}, {}},
      {"order kept", {"18:00:00", "19:00:00", "06:00:00", "07:00:00"},
       {{At(18, 0, 0), At(19, 0, 0)}, {At(6, 0, 0), At(7, 0, 0)}}},
      {"nothing", {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectPeriods(ReadPeriods(c.values), c.expected);
  }
}

TEST(Periods, DerivedEndsAreOneSecondBeforeTheNextStart) {
  // The ends start as 0 only as placeholders; DerivePeriodEnds overwrites every one.
  std::vector<TPeriod> three{{At(8, 0, 0), 0}, {At(12, 0, 0), 0}, {At(18, 0, 0), 0}};
  DerivePeriodEnds(three);
  // Each end is one second before the next start, and the last wraps around to one second before
  // the first: 18:00:00 runs to 07:59:59.
  ExpectPeriods(three, {{At(8, 0, 0), At(11, 59, 59)}, {At(12, 0, 0), At(17, 59, 59)}, {At(18, 0, 0), At(7, 59, 59)}});

  std::vector<TPeriod> midnight{{0, 0}};
  DerivePeriodEnds(midnight);
  // A single period at midnight ends one second before itself, held as -kSecond rather than
  // 23:59:59.
  ExpectPeriods(midnight, {{0, -kSecond}});

  std::vector<TPeriod> none;
  DerivePeriodEnds(none);
  EXPECT_TRUE(none.empty());
}
