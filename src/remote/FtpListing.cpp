#include "remote/FtpListing.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <vector>

#include "platform/CaseInsensitive.h"

namespace {

constexpr std::array<std::string_view, 12> kMonths = {"jan", "feb", "mar", "apr", "may", "jun",
                                                       "jul", "aug", "sep", "oct", "nov", "dec"};
constexpr std::size_t kUnixPermissionLength = 10;
constexpr std::string_view kLinkArrow = " -> ";

struct TToken {
  std::size_t Start;
  std::string_view Text;
};

std::vector<TToken> Tokens(std::string_view line, std::size_t count) {
  std::vector<TToken> tokens;
  std::size_t position = 0;
  while (tokens.size() < count) {
    position = line.find_first_not_of(' ', position);
    if (position == std::string_view::npos) break;
    const std::size_t end = std::min(line.find(' ', position), line.size());
    tokens.push_back({position, line.substr(position, end - position)});
    position = end;
  }
  return tokens;
}

template <class Number>
std::optional<Number> ParseNumber(std::string_view text) {
  Number value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::optional<int> MonthNumber(std::string_view text) {
  for (std::size_t index = 0; index < kMonths.size(); ++index) {
    if (platform::ToLowerAscii(text) == kMonths[index]) return static_cast<int>(index) + 1;
  }
  return std::nullopt;
}

// "HH:MM", also with "AM" or "PM" after it; the hour and minute.
std::optional<std::pair<int, int>> ParseClock(std::string_view text) {
  std::optional<bool> afternoon;
  if (text.size() > 2) {
    const std::string suffix = platform::ToLowerAscii(text.substr(text.size() - 2));
    if (suffix == "am" || suffix == "pm") {
      afternoon = suffix == "pm";
      text.remove_suffix(2);
    }
  }
  const auto colon = text.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  auto hour = ParseNumber<int>(text.substr(0, colon));
  const auto minute = ParseNumber<int>(text.substr(colon + 1));
  if (!hour || !minute || *minute > 59) return std::nullopt;
  if (afternoon) {
    if (*hour < 1 || *hour > 12) return std::nullopt;
    *hour = *hour % 12 + (*afternoon ? 12 : 0);
  }
  if (*hour > 23) return std::nullopt;
  return std::pair{*hour, *minute};
}

std::optional<TDateTime> Encode(int year, int month, int day, std::pair<int, int> clock) {
  const platform::DateTimeParts parts{year, month, day, clock.first, clock.second, 0, 0};
  if (!platform::IsValidDateTime(parts)) return std::nullopt;
  return platform::EncodeDateTime(parts);
}

std::optional<TRemoteItem> ParseUnixLine(std::string_view line, TDateTime now) {
  // type+rights, links, owner, [group], size, month, day, time or year, name
  const std::vector<TToken> tokens = Tokens(line, 9);
  if (tokens.size() < 7 || tokens[0].Text.size() < kUnixPermissionLength) return std::nullopt;
  std::size_t month = 0;
  for (std::size_t index = 4; index + 2 < tokens.size() && month == 0; ++index) {
    if (MonthNumber(tokens[index].Text) && ParseNumber<std::uint64_t>(tokens[index - 1].Text)) month = index;
  }
  if (month == 0) return std::nullopt;
  const auto day = ParseNumber<int>(tokens[month + 1].Text);
  const TToken& timeOrYear = tokens[month + 2];
  if (!day) return std::nullopt;
  const std::size_t nameStart = timeOrYear.Start + timeOrYear.Text.size() + 1;
  if (nameStart >= line.size()) return std::nullopt;

  TRemoteItem item;
  const std::string_view rights = tokens[0].Text;
  switch (rights[0]) {
    case '-': item.Kind = TRemoteItemKind::File; break;
    case 'd': item.Kind = TRemoteItemKind::Folder; break;
    case 'l': item.Kind = TRemoteItemKind::Link; break;
    default: item.Kind = TRemoteItemKind::Other; break;
  }
  item.Rights = std::string(rights.substr(1, 9));
  item.Owner = std::string(tokens[2].Text);
  item.Size = *ParseNumber<std::uint64_t>(tokens[month - 1].Text);
  std::string_view name = line.substr(nameStart);
  if (item.Kind == TRemoteItemKind::Link) name = name.substr(0, name.find(kLinkArrow));
  item.Name = std::string(name);

  const int monthNumber = *MonthNumber(tokens[month].Text);
  std::optional<TDateTime> modified;
  if (const auto clock = ParseClock(timeOrYear.Text)) {
    const int thisYear = platform::DecodeDateTime(now).year;
    modified = Encode(thisYear, monthNumber, *day, *clock);
    if (modified && *modified > now + 1) modified = Encode(thisYear - 1, monthNumber, *day, *clock);
  } else if (const auto year = ParseNumber<int>(timeOrYear.Text)) {
    modified = Encode(*year, monthNumber, *day, {0, 0});
  }
  if (!modified) return std::nullopt;
  item.Modified = *modified;
  return item;
}

// "MM-DD-YY  HH:MMPM  <DIR>  name" or the same with a size for a file.
std::optional<TRemoteItem> ParseDosLine(std::string_view line) {
  const std::vector<TToken> tokens = Tokens(line, 4);
  if (tokens.size() < 4) return std::nullopt;
  const std::string_view date = tokens[0].Text;
  if (date.size() < 8 || date[2] != '-' || date[5] != '-') return std::nullopt;
  const auto month = ParseNumber<int>(date.substr(0, 2));
  const auto day = ParseNumber<int>(date.substr(3, 2));
  auto year = ParseNumber<int>(date.substr(6));
  const auto clock = ParseClock(tokens[1].Text);
  if (!month || !day || !year || !clock) return std::nullopt;
  // Two-digit years as Windows shows them: 70-99 are the 1900s.
  if (*year < 100) *year += *year < 70 ? 2000 : 1900;
  const auto modified = Encode(*year, *month, *day, *clock);
  if (!modified) return std::nullopt;

  TRemoteItem item;
  item.Modified = *modified;
  if (tokens[2].Text == "<DIR>") {
    item.Kind = TRemoteItemKind::Folder;
  } else {
    const auto size = ParseNumber<std::uint64_t>(tokens[2].Text);
    if (!size) return std::nullopt;
    item.Kind = TRemoteItemKind::File;
    item.Size = *size;
  }
  item.Name = std::string(line.substr(tokens[3].Start));
  return item;
}

}  // namespace

std::optional<TRemoteItem> ParseFtpListLine(std::string_view line, TDateTime now) {
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
  if (line.empty()) return std::nullopt;
  if (auto item = ParseUnixLine(line, now)) return item;
  return ParseDosLine(line);
}
