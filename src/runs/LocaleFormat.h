#pragma once

#include <cstdint>
#include <string>

#include "platform/DateTime.h"

// The user's formats for dates, times and numbers. The application supplies
// one from the system locale; the fixed one serves tests and the defaults.
class ILocaleFormat {
 public:
  virtual ~ILocaleFormat() = default;
  virtual std::string ShortDate(TDateTime value) const = 0;
  virtual std::string LongTime(TDateTime value) const = 0;
  virtual std::string TimeSeparator() const = 0;
  virtual std::string DecimalSeparator() const = 0;
  virtual std::string ThousandsSeparator() const = 0;
};

// "DD.MM.YYYY", "HH:MM:SS", "." for decimals, " " between thousands.
class TFixedLocaleFormat : public ILocaleFormat {
 public:
  std::string ShortDate(TDateTime value) const override;
  std::string LongTime(TDateTime value) const override;
  std::string TimeSeparator() const override { return ":"; }
  std::string DecimalSeparator() const override { return "."; }
  std::string ThousandsSeparator() const override { return " "; }
};

// Short date and long time, as the comments and the list show a moment.
std::string FormatDateTime(const ILocaleFormat& locale, TDateTime value);

// A whole number with the user's thousands separators, exact to the last digit.
std::string FormatWholeNumber(const ILocaleFormat& locale, std::uint64_t value);

// Bytes as megabytes with one decimal and the user's separators: "0.0" for
// nothing, at least "0.1" for anything above.
std::string FormatMegabytes(const ILocaleFormat& locale, std::int64_t bytes);
// Bytes as kilobytes, the same way.
std::string FormatKilobytes(const ILocaleFormat& locale, std::int64_t bytes);
// A whole number of megabytes with one decimal, as the granted space shows.
std::string FormatWholeMegabytes(const ILocaleFormat& locale, std::int64_t megabytes);

// The time-of-day part of a span as "HH:MM:SS" with the user's time
// separator; a day or more shows modulo 24 hours.
std::string FormatClock(const ILocaleFormat& locale, TDateTime span);

// The run log's fixed stamp "DD-MM-YYYY  HH:MM:SS".
std::string FormatLogTime(TDateTime value);
