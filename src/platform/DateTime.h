#pragma once

#include <cstdint>
#include <ctime>

// Local time as days since 1899-12-30; the fraction is the time of day.
using TDateTime = double;

namespace platform {

constexpr double kOneSecond = 1.0 / 86400.0;

struct DateTimeParts {
  int year = 1899, month = 12, day = 30;
  int hour = 0, minute = 0, second = 0, millisecond = 0;
};

// False for a date or time that does not exist (31 February, 24:00:00, ...).
bool IsValidDateTime(const DateTimeParts& parts);
TDateTime EncodeDateTime(const DateTimeParts& parts);
// The calendar date and clock time of a value; the time of day of a negative
// value is read from its absolute fraction, as the archiver's stored times are.
DateTimeParts DecodeDateTime(TDateTime value);

TDateTime Now();
TDateTime FromUnixTime(std::time_t seconds);
std::time_t ToUnixTime(TDateTime value);

// DOS date (high 16 bits) and time (low 16 bits), 2-second precision; dates
// outside 1980..2107 are clamped to the nearest representable moment.
std::uint32_t ToDosDateTime(TDateTime value);
TDateTime FromDosDateTime(std::uint32_t dos);

// Midnight of the value's day, and the time of day as a fraction.
TDateTime DatePart(TDateTime value);
TDateTime TimePart(TDateTime value);

}  // namespace platform
