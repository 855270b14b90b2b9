/*
 * Checks that TQtLocaleFormat takes its dates, times and separators from the QLocale it is built
 * with, for three locales, and that FormatMegabytes uses its decimal separator.
 */
#include <gtest/gtest.h>

#include "app/core/QtLocaleFormat.h"

TEST(QtLocaleFormat, FollowsTheUsersLocaleWithoutTimeZone) {
  // The day, month, hour and minute each have one digit, so the zero padding of each locale shows
  // in the texts.
  const TDateTime moment = platform::EncodeDateTime({2026, 3, 9, 7, 5, 9, 0});
  const struct {
    const char* locale;
    const char* date;
    const char* time;
    const char* timeSeparator;
    const char* decimal;
  } cases[] = {
      {"de_DE", "09.03.26", "07:05:09", ":", ","},
      {"fi_FI", "9.3.2026", "7.05.09", ".", ","},
      {"en_US", "3/9/26", "7:05:09 AM", ":", "."},
  };
  for (const auto& c : cases) {
    const TQtLocaleFormat format{QLocale(QString::fromLatin1(c.locale))};
    EXPECT_EQ(format.ShortDate(moment), c.date) << c.locale;
    EXPECT_EQ(format.LongTime(moment), c.time) << c.locale;
    EXPECT_EQ(format.TimeSeparator(), c.timeSeparator) << c.locale;
    EXPECT_EQ(format.DecimalSeparator(), c.decimal) << c.locale;
    // The size texts built from these separators.
    EXPECT_EQ(FormatMegabytes(format, 1572864), std::string("1") + c.decimal + "5") << c.locale;
  }
}
