/*
 * Turns dates, spans and byte counts into text, using the separators an ILocaleFormat supplies.
 * Sizes go through TenthsOfUnit, which rounds to tenths of a unit, and TenthsText, which writes
 * the grouped whole part and one decimal. FormatLogTime alone ignores the locale.
 */
#include "runs/LocaleFormat.h"

#include <cmath>
#include <cstdio>

namespace {

std::string TwoDigits(int value) {
  char text[16];
  // %02d pads to two digits; a larger value prints in full.
  std::snprintf(text, sizeof text, "%02d", value);
  return text;
}

std::string ClockText(const platform::DateTimeParts& parts, const std::string& separator) {
  return TwoDigits(parts.hour) + separator + TwoDigits(parts.minute) + separator +
         TwoDigits(parts.second);
}

std::string GroupThousands(std::uint64_t whole, const std::string& separator) {
  std::string digits = std::to_string(whole);
  // For 1234567 the seven digits get a separator at 4, then at 1, giving "1 234 567".
  for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3) {
    digits.insert(static_cast<std::size_t>(at), separator);
  }
  return digits;
}

std::string TenthsText(const ILocaleFormat& locale, std::int64_t tenths) {
  // The magnitude keeps / and % non-negative, so -15 tenths becomes "-1.5" rather than a garbled
  // digit.
  const std::int64_t magnitude = tenths < 0 ? -tenths : tenths;
  const std::string whole = GroupThousands(static_cast<std::uint64_t>(magnitude / 10), locale.ThousandsSeparator());
  return (tenths < 0 ? "-" : "") + whole + locale.DecimalSeparator() +
         std::to_string(magnitude % 10);
}

// At least a tenth for anything above nothing.
std::int64_t TenthsOfUnit(std::int64_t bytes, double unit) {
  // For 1572864 bytes in megabytes this rounds 15.0 to 15, giving "1.5". For 100 bytes it rounds
  // to 0, which is then raised to 1, giving "0.1".
  const std::int64_t tenths = std::llround(static_cast<double>(bytes) * 10.0 / unit);
  // Zero and negative byte counts are not raised.
  return bytes > 0 && tenths == 0 ? 1 : tenths;
}

}  // namespace

std::string TFixedLocaleFormat::ShortDate(TDateTime value) const {
  const auto parts = platform::DecodeDateTime(value);
  return TwoDigits(parts.day) + "." + TwoDigits(parts.month) + "." + std::to_string(parts.year);
}

std::string TFixedLocaleFormat::LongTime(TDateTime value) const {
  return ClockText(platform::DecodeDateTime(value), TimeSeparator());
}

std::string FormatDateTime(const ILocaleFormat& locale, TDateTime value) {
  return locale.ShortDate(value) + " " + locale.LongTime(value);
}

std::string FormatWholeNumber(const ILocaleFormat& locale, std::uint64_t value) {
  return GroupThousands(value, locale.ThousandsSeparator());
}

std::string FormatMegabytes(const ILocaleFormat& locale, std::int64_t bytes) {
  return TenthsText(locale, TenthsOfUnit(bytes, 1048576.0));
}

std::string FormatKilobytes(const ILocaleFormat& locale, std::int64_t bytes) {
  return TenthsText(locale, TenthsOfUnit(bytes, 1024.0));
}

std::string FormatWholeMegabytes(const ILocaleFormat& locale, std::int64_t megabytes) {
  // Whole megabytes always end in ".0".
  return TenthsText(locale, megabytes * 10);
}

std::string FormatClock(const ILocaleFormat& locale, TDateTime span) {
  // TimePart drops whole days, so a 26-hour span shows "02:00:00".
  return ClockText(platform::DecodeDateTime(platform::TimePart(span)), locale.TimeSeparator());
}

std::string FormatLogTime(TDateTime value) {
  const auto parts = platform::DecodeDateTime(value);
  char text[32];
  std::snprintf(text, sizeof text, "%02d-%02d-%04d  %02d:%02d:%02d", parts.day, parts.month,
                parts.year, parts.hour, parts.minute, parts.second);
  return text;
}
