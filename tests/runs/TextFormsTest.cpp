#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/DateTime.h"
#include "runs/FormatText.h"
#include "runs/LocaleFormat.h"
#include "runs/RunLogFormat.h"

namespace {

TDateTime At(int year, int month, int day, int hour, int minute, int second) {
  return platform::EncodeDateTime({year, month, day, hour, minute, second, 0});
}

// A locale that differs from the fixed one in every separator.
class CommaLocale : public TFixedLocaleFormat {
 public:
  std::string TimeSeparator() const override { return "."; }
  std::string DecimalSeparator() const override { return ","; }
  std::string ThousandsSeparator() const override { return "'"; }
};

TEST(FormatText, FillsPlaceholdersInOrder) {
  EXPECT_EQ(FormatText("В архива са добавени %d файла, но има %d грешки!", {std::int64_t{12}, std::int64_t{3}}),
            "В архива са добавени 12 файла, но има 3 грешки!");
  EXPECT_EQ(FormatText("Архивиране %d%% готово", {std::int64_t{7}}), "Архивиране 7% готово");
  EXPECT_EQ(FormatText("Планов архив %s", {std::string("01.02.2026 08:00:00")}),
            "Планов архив 01.02.2026 08:00:00");
  // A translation asking for more than it is given leaves the place empty.
  EXPECT_EQ(FormatText("%s and %s, 100%", {std::string("one")}), "one and , 100%");
}

TEST(FormatMegabytes, OneDecimalWithTheUsersSeparators) {
  const TFixedLocaleFormat fixed;
  const CommaLocale comma;
  struct Case {
    std::int64_t bytes;
    const char* fixed;
    const char* comma;
  };
  const Case cases[] = {
      {0, "0.0", "0,0"},
      {1, "0.1", "0,1"},  // anything at all shows as at least 0.1
      {1048576, "1.0", "1,0"},
      {1572864, "1.5", "1,5"},
      {1234LL * 1048576 + 943718, "1 234.9", "1'234,9"},
      {5'000'000LL * 1048576, "5 000 000.0", "5'000'000,0"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FormatMegabytes(fixed, c.bytes), c.fixed) << c.bytes;
    EXPECT_EQ(FormatMegabytes(comma, c.bytes), c.comma) << c.bytes;
  }
  EXPECT_EQ(FormatWholeMegabytes(comma, 2500), "2'500,0");
}

TEST(FormatClock, TimeOfDayOfASpan) {
  const TFixedLocaleFormat fixed;
  EXPECT_EQ(FormatClock(fixed, 25.0 / 24), "01:00:00");  // a day or more shows modulo 24 hours
  EXPECT_EQ(FormatClock(fixed, (3600 + 2 * 60 + 3) * platform::kOneSecond), "01:02:03");
  EXPECT_EQ(FormatClock(CommaLocale(), 59 * platform::kOneSecond), "00.00.59");
}

TEST(RunLogFormat, BeginAndEndLinesStandAtFixedPositions) {
  const std::string begin = LogBeginLine(At(2026, 3, 9, 7, 5, 9));
  EXPECT_EQ(begin, "++++++++++++++++++++++++ BEGIN 09-03-2026  07:05:09 ++++++++++++++++++++++++");
  ASSERT_EQ(begin.size(), 76u);
  EXPECT_EQ(begin.substr(31, 20), "09-03-2026  07:05:09");  // characters 32 to 51
  const std::string end = LogEndLine(At(2026, 12, 31, 23, 59, 58));
  EXPECT_EQ(end, "------------------------- END 31-12-2026  23:59:58 -------------------------");
  EXPECT_EQ(LogErrorsLine(0), "Found 0 errors!");
}

TEST(RunLogFormat, ReadsTheStartTimeBack) {
  const TDateTime start = At(2026, 3, 9, 7, 5, 9);
  EXPECT_EQ(ParseLogBeginTime(LogBeginLine(start)), start);
  // Not a start line, fields that are no numbers, a date that does not exist.
  EXPECT_FALSE(ParseLogBeginTime("Ziping files..."));
  EXPECT_FALSE(ParseLogBeginTime("++++++++++++++++++++++++ BEGIN xx-03-2026  07:05:09 +++"));
  EXPECT_FALSE(ParseLogBeginTime("++++++++++++++++++++++++ BEGIN 30-02-2026  07:05:09 +++"));
  EXPECT_FALSE(ParseLogBeginTime("BEGIN "));
}

// Only the line a run writes at its end is its END line: a name or a note
// that holds "END " is none.
TEST(RunLogFormat, TheEndLineIsKnownByItsExactShape) {
  const std::string dashes(25, '-');
  const struct {
    std::string line;
    bool isEnd;
  } cases[] = {
      {LogEndLine(At(2026, 3, 9, 7, 5, 9)), true},
      {dashes + " END 09-03-2026  07.05.09 " + dashes, true},  // another time separator
      {"/home/u/WEEKEND PHOTOS/img0.jpg", false},
      {"END 09-03-2026  07:05:09", false},
      {LogEndLine(At(2026, 3, 9, 7, 5, 9)) + " checked", false},
      {dashes + " END 31-02-2026  07:05:09 " + dashes, false},  // no such day
      {dashes + " END 09-03-2026  07:05:9 " + dashes, false},
      {dashes + " END 09-03-2026  07:05:0x " + dashes, false},
      {dashes + " END 09-03-2026  07:05-09 " + dashes, false},  // two separators
      {std::string(24, '-') + " END 09-03-2026  07:05:09 " + dashes, false},
      {"Found 0 errors!", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsLogEndLine(c.line), c.isEnd) << c.line;
}

// The END line among the last lines, whatever was added after it, and the
// note three lines before it.
TEST(RunLogFormat, ClosingLinesAreFoundBeforeWhatWasAddedAfterThem) {
  const std::string end = LogEndLine(At(2026, 3, 9, 7, 5, 9));
  using Lines = std::vector<std::string>;
  const TLogClosing stopped = ParseLogClosing(Lines{"/a - 50.0% OK", LogStoppedLine(), "", "Found 1 errors!", end,
                                                    "checked 14.12 - ok", "\x01\x02"});
  EXPECT_TRUE(stopped.Ended);
  EXPECT_TRUE(stopped.Stopped);
  const TLogClosing needing = ParseLogClosing(Lines{LogNeedLine(4096), "", "Found 1 errors!", end});
  EXPECT_TRUE(needing.Ended);
  EXPECT_EQ(needing.NeededBytes, 4096);
  EXPECT_FALSE(needing.Stopped);
  const TLogClosing whole = ParseLogClosing(Lines{"", "Found 0 errors!", end, ""});
  EXPECT_TRUE(whole.Ended);
  EXPECT_FALSE(whole.Stopped);
  EXPECT_FALSE(whole.NeededBytes);
  EXPECT_FALSE(ParseLogClosing(Lines{"Ziping files...", "/x/WEEKEND PHOTOS/img0.jpg"}).Ended);
}

}  // namespace
