/*
 * Converts between a fraction of a day and the settings' time text. FormatTimeText prints HH:MM:SS
 * from the fractional part alone. ParseTimeText trims the text, cuts any hour mark, splits on ':'
 * or '.' and checks each part with TakeNumber. It then turns a 12-hour mark into a 24-hour hour
 * and scales the seconds by platform::kOneSecond.
 */
#include "config/TimeText.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <vector>

#include "platform/CaseInsensitive.h"
#include "platform/IntegerText.h"

namespace {

constexpr long long kMillisecondsPerDay = 86400000;

bool EndsWithIgnoringCase(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() &&
         platform::EqualsIgnoringCase(text.substr(text.size() - suffix.size()), suffix);
}

// Cuts a trailing marker and tells which one it was.
enum class HourMark { None, Am, Pm };
HourMark TakeHourMark(std::string_view& text) {
  for (const auto& [mark, kind] : {std::pair{std::string_view("AM"), HourMark::Am},
                                   std::pair{std::string_view("PM"), HourMark::Pm},
                                   std::pair{std::string_view("ч."), HourMark::None}}) {
    if (EndsWithIgnoringCase(text, mark)) {
      text = platform::TrimBlanks(text.substr(0, text.size() - mark.size()));
      return kind;
    }
  }
  return HourMark::None;
}

std::optional<int> TakeNumber(std::string_view part) {
  // Only one or two ASCII digits pass, so signs, blanks and three-digit values are refused before
  // from_chars runs.
  if (part.empty() || part.size() > 2 || part.find_first_not_of("0123456789") != std::string_view::npos) {
    return std::nullopt;
  }
  int value = 0;
  const auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), value);
  if (error != std::errc() || end != part.data() + part.size()) return std::nullopt;
  return value;
}

}  // namespace

std::string FormatTimeText(TDateTime time) {
  // floor keeps the fraction in [0, 1) for negative times too.
  const double fraction = time - std::floor(time);
  // The modulo turns a value that rounds up to a whole day into midnight: 23:59:59.9996 rounds to
  // 86400000 ms and prints as 00:00:00.
  const long long milliseconds = std::llround(fraction * kMillisecondsPerDay) % kMillisecondsPerDay;
  const long long seconds = milliseconds / 1000;
  char text[16];
  std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld", seconds / 3600, seconds / 60 % 60, seconds % 60);
  return text;
}

std::optional<TDateTime> ParseTimeText(std::string_view text) {
  text = platform::TrimBlanks(text);
  // The mark must be cut before splitting, since "ч." itself ends in the '.' separator.
  const HourMark mark = TakeHourMark(text);
  std::vector<std::string_view> parts;
  for (std::size_t start = 0;;) {
    const auto separator = text.find_first_of(":.", start);
    parts.push_back(text.substr(start, separator - start));
    if (separator == std::string_view::npos) break;
    start = separator + 1;
  }
  // Empty text yields one empty part and fails here; "9:30:" yields an empty third part that
  // TakeNumber then rejects.
  if (parts.size() < 2 || parts.size() > 3) return std::nullopt;
  const auto hour = TakeNumber(parts[0]);
  const auto minute = TakeNumber(parts[1]);
  const auto second = parts.size() == 3 ? TakeNumber(parts[2]) : std::optional<int>(0);
  if (!hour || !minute || !second || *minute > 59 || *second > 59) return std::nullopt;
  int hours = *hour;
  if (mark != HourMark::None) {
    if (hours < 1 || hours > 12) return std::nullopt;
    // 12 AM becomes 0, 12 PM stays 12 and 1 PM becomes 13.
    hours = hours % 12 + (mark == HourMark::Pm ? 12 : 0);
  }
  if (hours > 23) return std::nullopt;
  return (hours * 3600 + *minute * 60 + *second) * platform::kOneSecond;
}
