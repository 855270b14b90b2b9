/*
 * Converts between the TDateTime day count and calendar parts, Unix time and DOS packed time.
 * Calendar arithmetic runs through day numbers since 1970 from DaysFromCivil and CivilFromDays,
 * shifted by kEpochOffsetDays. The local time zone enters only through localtime_r and mktime, in
 * FromUnixTime and ToUnixTime.
 */
#include "platform/DateTime.h"

#include <chrono>
#include <cmath>

namespace platform {
namespace {

// Days of the proleptic Gregorian calendar since 1970-01-01 (H. Hinnant's algorithm).
constexpr std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
  // Years are counted from March so that the leap day falls last in the year; each 400-year era
  // has 146097 days.
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

constexpr void CivilFromDays(std::int64_t z, int& year, int& month, int& day) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  year = static_cast<int>(static_cast<std::int64_t>(yoe) + era * 400 + (month <= 2));
}

// Minus 25569: day 0 of TDateTime lies 25569 days before 1970-01-01, so 1970-01-01 encodes as
// 25569.0.
constexpr std::int64_t kEpochOffsetDays = DaysFromCivil(1899, 12, 30);

int DaysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Callers pass month 1..12; IsValidDateTime checks the month before the day, so kDays is never
  // indexed out of range there.
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

}  // namespace

bool IsValidDateTime(const DateTimeParts& p) {
  return p.year >= 1 && p.year <= 9999 && p.month >= 1 && p.month <= 12 && p.day >= 1 &&
         p.day <= DaysInMonth(p.year, p.month) && p.hour >= 0 && p.hour < 24 && p.minute >= 0 &&
         p.minute < 60 && p.second >= 0 && p.second < 60 && p.millisecond >= 0 &&
         p.millisecond < 1000;
}

TDateTime EncodeDateTime(const DateTimeParts& p) {
  const double days = static_cast<double>(
      DaysFromCivil(p.year, static_cast<unsigned>(p.month), static_cast<unsigned>(p.day)) -
      kEpochOffsetDays);
  const double time =
      (p.hour * 3600000.0 + p.minute * 60000.0 + p.second * 1000.0 + p.millisecond) / 86400000.0;
  // Before day 0 the time is subtracted, so the fraction's absolute value is still the time of
  // day: 1899-12-29 12:00 is -1 - 0.5 = -1.5.
  return days >= 0 ? days + time : days - time;
}

DateTimeParts DecodeDateTime(TDateTime value) {
  DateTimeParts parts;
  // Round to the millisecond first so that 0.999999999 does not decode as 23:59:59.999.
  const double whole = std::trunc(value);
  auto ms = static_cast<std::int64_t>(std::llround(std::fabs(value - whole) * 86400000.0));
  std::int64_t days = static_cast<std::int64_t>(whole);
  // Rounding can reach a whole day, as 0.9999999999 gives 86400000 ms. That carries into the next
  // day away from zero, here 1899-12-31 00:00:00.
  if (ms >= 86400000) {
    ms -= 86400000;
    days += value >= 0 ? 1 : -1;
  }
  CivilFromDays(days + kEpochOffsetDays, parts.year, parts.month, parts.day);
  parts.hour = static_cast<int>(ms / 3600000);
  parts.minute = static_cast<int>(ms / 60000 % 60);
  parts.second = static_cast<int>(ms / 1000 % 60);
  parts.millisecond = static_cast<int>(ms % 1000);
  return parts;
}

TDateTime Now() {
  const auto now = std::chrono::system_clock::now();
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
  // Whole seconds go through local time; the leftover milliseconds are added as a fraction of a
  // day.
  return FromUnixTime(static_cast<std::time_t>(ms / 1000)) + (ms % 1000) / 86400000.0;
}

TDateTime FromUnixTime(std::time_t seconds) {
  std::tm local{};
  localtime_r(&seconds, &local);
  return EncodeDateTime({local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                         local.tm_min, local.tm_sec, 0});
}

std::time_t ToUnixTime(TDateTime value) {
  const DateTimeParts p = DecodeDateTime(value);
  std::tm local{};
  local.tm_year = p.year - 1900;
  local.tm_mon = p.month - 1;
  local.tm_mday = p.day;
  local.tm_hour = p.hour;
  local.tm_min = p.minute;
  local.tm_sec = p.second;
  // -1 lets mktime decide whether daylight saving applies; milliseconds are dropped.
  local.tm_isdst = -1;
  return std::mktime(&local);
}

std::uint32_t ToDosDateTime(TDateTime value) {
  DateTimeParts p = DecodeDateTime(value);
  // Seven bits of year hold 1980..2107, and seconds are stored halved, so 2107-12-31 23:59:58 is
  // the latest moment.
  if (p.year < 1980) p = {1980, 1, 1, 0, 0, 0, 0};
  if (p.year > 2107) p = {2107, 12, 31, 23, 59, 58, 0};
  // For 2000-06-15 13:45:30, date is (20<<9)|(6<<5)|15 = 10447 and time is (13<<11)|(45<<5)|15 =
  // 28079.
  const std::uint32_t date = static_cast<std::uint32_t>(((p.year - 1980) << 9) | (p.month << 5) | p.day);
  const std::uint32_t time = static_cast<std::uint32_t>((p.hour << 11) | (p.minute << 5) | (p.second / 2));
  return date << 16 | time;
}

TDateTime FromDosDateTime(std::uint32_t dos) {
  DateTimeParts p;
  p.year = 1980 + static_cast<int>((dos >> 25) & 0x7F);
  p.month = static_cast<int>((dos >> 21) & 0x0F);
  p.day = static_cast<int>((dos >> 16) & 0x1F);
  p.hour = static_cast<int>((dos >> 11) & 0x1F);
  p.minute = static_cast<int>((dos >> 5) & 0x3F);
  p.second = static_cast<int>((dos & 0x1F) * 2);
  // Fields a DOS value can hold but a calendar cannot, such as the month 0 of an all-zero value or
  // 31 hours, give 1980-01-01 00:00.
  if (!IsValidDateTime(p)) return EncodeDateTime({1980, 1, 1, 0, 0, 0, 0});
  return EncodeDateTime(p);
}

TDateTime DatePart(TDateTime value) { return std::trunc(value); }

// The absolute value matches EncodeDateTime, which subtracts the time for negative days.
TDateTime TimePart(TDateTime value) { return std::fabs(value - std::trunc(value)); }

}  // namespace platform
