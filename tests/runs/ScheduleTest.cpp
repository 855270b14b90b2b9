/*
 * Tests the scheduler's pure functions with no clock or window: PlanNextRun from a table of daily
 * windows and against a simulated clock, and the texts for the countdown, the tray hint and the
 * run comment. Times are TDateTime values counted in days, so adding 1 moves to the next day and
 * kSecond is a fraction of a day. The simulation feeds each plan's ExtraDelay and Delayed back as
 * the next input, in the order a timer would, to show the planned start settles. Texts are
 * formatted through a fixed locale and the built-in message table, so the expected strings do not
 * depend on the machine.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/DateTime.h"
#include "runs/Schedule.h"

namespace {

// Since a TDateTime day is 1.0, kToday + 1 is the same time tomorrow and Clock values stay below
// 1.
constexpr TDateTime kSecond = platform::kOneSecond;
const TDateTime kToday = platform::EncodeDateTime({2026, 3, 10, 0, 0, 0, 0});

// Builds a time of day from seconds; for example, Clock(1, 2, 3) is 3723 seconds.
TDateTime Clock(int hour, int minute, int second = 0) { return (hour * 3600 + minute * 60 + second) * kSecond; }

// newest is the creation time of the newest archive, and nullopt stands for an empty catalogue.
// extraDelay is the delay carried in from the previous plan, and expectedExtraDelay is the one the
// new plan must report.
struct ScheduleCase {
  const char* name;
  std::vector<TPeriod> periods;
  std::optional<TDateTime> newest;
  TDateTime now;
  bool waitPending;
  TDateTime extraDelay;
  TDateTime plannedStart;
  TDateTime expectedExtraDelay;
};

const TPeriod kMorning{Clock(8, 0), Clock(12, 0)};
const TPeriod kEvening{Clock(18, 0), Clock(20, 0)};
// The start is later than the end, so this window runs over midnight.
const TPeriod kNight{Clock(22, 0), Clock(6, 0)};
// One start time without an end: the derived end is one second before it.
const TPeriod kAllDayFrom8{Clock(8, 0), Clock(7, 59, 59)};

// Worked example, "window open and not served": at 10:00, with the last archive from yesterday,
// the run is planned 60 seconds later, at 10:01. The extra delay is 10:01 - 08:00 = Clock(2, 1).
// The derived-end case works the same way: 12:01 - 08:00 = Clock(4, 1).
TEST(PlanNextRun, CoversTheWindowsOfTheDay) {
  const ScheduleCase cases[] = {
      {"served window waits for tomorrow", {kMorning}, kToday + Clock(9, 0), kToday + Clock(10, 0), true, 0,
       kToday + 1 + Clock(8, 0), 0},
      {"window open and not served starts after WaitSeconds", {kMorning}, kToday - 1 + Clock(9, 0),
       kToday + Clock(10, 0), true, 0, kToday + Clock(10, 1), Clock(2, 1)},
      {"window ahead keeps the delay as it is", {kMorning}, kToday - 1 + Clock(9, 0), kToday + Clock(7, 0), true, 0,
       kToday + Clock(8, 0), 0},
      {"an earlier delay stays until the next run", {kMorning}, kToday - 1 + Clock(9, 0), kToday + Clock(7, 0),
       false, 61 * kSecond, kToday + Clock(8, 1, 1), 61 * kSecond},
      {"empty catalogue, no wait pending: due at once", {kMorning}, std::nullopt, kToday + Clock(10, 0), false, 0,
       kToday + Clock(8, 0), 0},
      {"window over today goes to tomorrow", {kMorning}, kToday - 1 + Clock(9, 0), kToday + Clock(13, 0), true, 0,
       kToday + 1 + Clock(8, 0), 0},
      {"night window begun yesterday is not caught up", {kNight}, kToday - 1 + Clock(23, 0), kToday + Clock(3, 0),
       true, 0, kToday + Clock(22, 0), 0},
      {"derived end: served today", {kAllDayFrom8}, kToday + Clock(8, 30), kToday + Clock(12, 0), true, 0,
       kToday + 1 + Clock(8, 0), 0},
      {"derived end: not served, started late", {kAllDayFrom8}, kToday - 1 + Clock(9, 0), kToday + Clock(12, 0),
       true, 0, kToday + Clock(12, 1), Clock(4, 1)},
      {"derived end: before the start of the day's window", {kAllDayFrom8}, kToday - 1 + Clock(8, 0),
       kToday + Clock(7, 0), true, 0, kToday + Clock(8, 0), 0},
      {"first qualifying period in stored order wins", {kEvening, kMorning}, kToday - 1 + Clock(9, 0),
       kToday + Clock(7, 0), true, 0, kToday + Clock(18, 0), 0},
      {"archive dated tomorrow: the first period of the day after", {kMorning, kEvening},
       kToday + 1 + Clock(9, 0), kToday + Clock(10, 0), true, 0, kToday + 2 + Clock(8, 0), 0},
      {"served night window ends the search", {kNight, {Clock(23, 30), Clock(23, 50)}}, kToday + Clock(22, 30),
       kToday + Clock(23, 0), true, 0, kToday + 1 + Clock(22, 0), 0},
  };
  for (const auto& c : cases) {
    // The final 60 is the wait in seconds that the "starts after WaitSeconds" case adds to now.
    const auto plan = PlanNextRun({c.periods, c.newest, c.now, c.waitPending, c.extraDelay, 60});
    ASSERT_TRUE(plan) << c.name;
    EXPECT_NEAR(plan->PlannedStart, c.plannedStart, 0.1 * kSecond) << c.name;
    EXPECT_NEAR(plan->ExtraDelay, c.expectedExtraDelay, 0.1 * kSecond) << c.name;
    // TimeToRun must always equal the planned start minus now, so the countdown and the plan
    // agree.
    EXPECT_NEAR(plan->TimeToRun, c.plannedStart - c.now, 0.1 * kSecond) << c.name;
  }
  // With no periods at all there is nothing to plan, not a plan in the past.
  EXPECT_FALSE(PlanNextRun({{}, std::nullopt, kToday, true, 0, 60}));
}

// One-minute periods with the default wait of a minute: a wait that began in
// a period ends in a run, though the period is over by then.
TEST(PlanNextRun, AWaitLongerThanItsPeriodStillEndsInARun) {
  // There are 1440 periods, each from second 0 to second 59 of its minute, so the wait outlasts
  // the period it began in.
  std::vector<TPeriod> minutes;
  for (int minute = 0; minute < 24 * 60; ++minute) minutes.push_back({Clock(0, minute), Clock(0, minute, 59)});
  TScheduleInput input{minutes, kToday - 1 + Clock(9, 0), kToday + Clock(10, 0, 10), true, 0, 60, std::nullopt};
  std::optional<TDateTime> due;
  // Each tick advances one second and passes the previous plan's ExtraDelay and Delayed back in.
  // Only the first tick has a wait pending. The run is due at the first tick with TimeToRun <= 0,
  // and 180 ticks bound the search.
  for (int tick = 0; tick < 180 && !due; ++tick) {
    const auto plan = PlanNextRun(input);
    ASSERT_TRUE(plan);
    if (plan->TimeToRun <= 0) due = input.Now;
    input.WaitPending = false;
    input.ExtraDelay = plan->ExtraDelay;
    input.Delayed = plan->Delayed;
    input.Now += kSecond;
  }
  ASSERT_TRUE(due) << "the start kept moving";
  // 10:00:10 plus the 60-second wait gives 10:01:10.
  EXPECT_NEAR(*due, kToday + Clock(10, 1, 10), 0.1 * kSecond);

  // An archive made meanwhile served the window: the wait is dropped and the
  // next period is planned as usual.
  input.NewestCreated = kToday + Clock(10, 0, 30);
  // The newest archive, at 10:00:30, falls inside the 10:00 period. That period counts as served,
  // so the pending Delayed run is dropped, and the next period, 10:01, is planned with the
  // 70-second extra delay: 10:02:10.
  input.Now = kToday + Clock(10, 0, 40);
  input.Delayed = TDelayedRun{kToday + Clock(10, 1, 10), kToday + Clock(10, 0)};
  input.ExtraDelay = 70 * kSecond;
  const auto plan = PlanNextRun(input);
  EXPECT_FALSE(plan->Delayed);
  EXPECT_NEAR(plan->PlannedStart, kToday + Clock(10, 1) + 70 * kSecond, 0.1 * kSecond);
}

TEST(Countdown, ShowsTheTimeOfDayAndBlinksInTheLastTenSeconds) {
  const TFixedLocaleFormat locale;
  // 25.0 / 24 of a day is 25 hours, yet only the time of day, 01:00:00, is shown. A negative
  // remaining time gives an empty string, and blinking covers 1 to 10 seconds inclusive but not 0.
  EXPECT_EQ(DescribeRemaining(25.0 / 24, locale), "01:00:00");
  EXPECT_EQ(DescribeRemaining(Clock(0, 9, 59), locale), "00:09:59");
  EXPECT_EQ(DescribeRemaining(0, locale), "00:00:00");
  EXPECT_EQ(DescribeRemaining(-kSecond, locale), "");
  EXPECT_FALSE(IsCountdownBlinking(0));
  EXPECT_TRUE(IsCountdownBlinking(kSecond));
  EXPECT_TRUE(IsCountdownBlinking(10 * kSecond));
  EXPECT_FALSE(IsCountdownBlinking(11 * kSecond));
}

TEST(TrayHint, SaysWhatIsNextWhileTheWindowIsHidden) {
  const TFixedLocaleFormat locale;
  const TMessageTable texts = BuiltInInfoText();
  const TDateTime newest = kToday + Clock(9, 0);
  // When the first flag is set, the plain title wins whatever else is given, and the second flag
  // selects the error text. Otherwise the hint joins a last-archive line and a countdown line with
  // '\r', leaving out the date when newest is nullopt and the countdown when zero time remains.
  EXPECT_EQ(DescribeTrayHint({true, true, newest, Clock(1, 0)}, locale, texts), "Nolt 2");
  EXPECT_EQ(DescribeTrayHint({false, true, newest, Clock(1, 0)}, locale, texts), "Грешка при последното архивиране");
  EXPECT_EQ(DescribeTrayHint({false, false, newest, Clock(1, 2, 3)}, locale, texts),
            "Последен архив: 10.03.2026\rАрхивиране след: 01:02:03");
  EXPECT_EQ(DescribeTrayHint({false, false, std::nullopt, Clock(1, 2, 3)}, locale, texts),
            "Архивиране след: 01:02:03");
  EXPECT_EQ(DescribeTrayHint({false, false, newest, 0}, locale, texts), "Последен архив: 10.03.2026");
  EXPECT_EQ(DescribeTrayHint({false, false, std::nullopt, 0}, locale, texts), "Nolt 2");
}

TEST(RunComment, EachKindHasItsText) {
  const TFixedLocaleFormat locale;
  const TMessageTable texts = BuiltInInfoText();
  const TDateTime now = kToday + Clock(7, 5, 9);
  // Each run kind adds its own prefix before the date and time, in day.month.year
  // hours:minutes:seconds form.
  EXPECT_EQ(RunComment(RunKind::Scheduled, now, locale, texts), "Планов архив 10.03.2026 07:05:09");
  EXPECT_EQ(RunComment(RunKind::AtStartup, now, locale, texts), "При стартиране 10.03.2026 07:05:09");
  EXPECT_EQ(RunComment(RunKind::Manual, now, locale, texts), "Ръчно създаден архив 10.03.2026 07:05:09");
}

}  // namespace
