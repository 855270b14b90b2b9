/*
 * Turns the text of FTP listings into remote items: LIST lines in the style of Unix "ls -l" (with
 * MS-DOS lines tried when those fail), MLSD fact lines, and a reader that cuts arriving bytes into
 * lines. The reader gathers bytes in line_ up to a newline, and TakeLine parses each line by the
 * format it was built with. An item goes into the listing, a line not understood is kept as text,
 * and a line that names nothing is dropped. Dates are built through the platform date helpers as
 * TDateTime, a count of days.
 */
#include "remote/FtpListing.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <ctime>
#include <optional>
#include <vector>

#include "platform/CaseInsensitive.h"

namespace {

// Compared with the lowercased token, so "Mar" or "MAR" gives index 2, month 3.
constexpr std::array<std::string_view, 12> kMonths = {"jan", "feb", "mar", "apr", "may", "jun",
                                                       "jul", "aug", "sep", "oct", "nov", "dec"};
// The type letter and nine rights, e.g. "drwxr-xr-x"; a shorter first token cannot be a Unix line.
constexpr std::size_t kUnixPermissionLength = 10;
constexpr std::size_t kUnixDateToken = 4;  // at the earliest: after rights, links, owner and size
constexpr std::string_view kLinkArrow = " -> ";
constexpr double kUnixEpoch = 25569;  // 1970-01-01 in days since 1899-12-30
constexpr double kSecondsPerDay = 86400;
// Far longer than a name and the facts of one item; what is longer is no line
// of a listing.
constexpr std::size_t kLongestLine = 8192;

// Start is the offset in the line, so a name can be taken from there with its inner spaces kept.
struct TToken {
  std::size_t Start;
  std::string_view Text;
};

// Splits on spaces only and stops after count tokens; a run of spaces is one gap, and tabs stay
// inside tokens.
std::vector<TToken> Tokens(std::string_view line, std::size_t count) {
  std::vector<TToken> tokens;
  std::size_t position = 0;
  while (tokens.size() < count) {
    position = line.find_first_not_of(' ', position);
    if (position == std::string_view::npos) break;
    // No later space gives npos, which min turns into the line's end.
    const std::size_t end = std::min(line.find(' ', position), line.size());
    tokens.push_back({position, line.substr(position, end - position)});
    position = end;
  }
  return tokens;
}

// The whole text must be a number in range: "12x", "" and overflow give nothing. A leading '-' is
// taken for signed types, so callers check ranges.
template <class Number>
std::optional<Number> ParseNumber(std::string_view text, int base = 10) {
  Number value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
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
  // Longer than two, so a bare "pm" is not emptied; it fails later for want of a colon.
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
  if (!hour || !minute || *minute < 0 || *minute > 59) return std::nullopt;
  // Twelve-hour clock: "12:05AM" becomes 0:05, "12:05PM" 12:05 and "01:30PM" 13:30.
  if (afternoon) {
    if (*hour < 1 || *hour > 12) return std::nullopt;
    *hour = *hour % 12 + (*afternoon ? 12 : 0);
  }
  // Also catches a 24-hour "24:00" or a negative hour.
  if (*hour < 0 || *hour > 23) return std::nullopt;
  return std::pair{*hour, *minute};
}

// Seconds are zero; a date such as Feb 30 fails the validity check and gives nothing.
std::optional<TDateTime> Encode(int year, int month, int day, std::pair<int, int> clock) {
  const platform::DateTimeParts parts{year, month, day, clock.first, clock.second, 0, 0};
  if (!platform::IsValidDateTime(parts)) return std::nullopt;
  return platform::EncodeDateTime(parts);
}

// The date of a Unix line from the token at index on, and the last token it takes.
struct TUnixDate {
  TDateTime Modified;
  std::size_t LastToken;
};

// "Mar 09 14:30" or "Mar 09 2021".
std::optional<TUnixDate> MonthFirstDate(const std::vector<TToken>& tokens, std::size_t index, TDateTime now) {
  // The month, day and time-or-year need three tokens from index on.
  if (index + 2 >= tokens.size()) return std::nullopt;
  const auto month = MonthNumber(tokens[index].Text);
  const auto day = ParseNumber<int>(tokens[index + 1].Text);
  if (!month || !day) return std::nullopt;
  const std::string_view timeOrYear = tokens[index + 2].Text;
  std::optional<TDateTime> modified;
  if (const auto clock = ParseClock(timeOrYear)) {
    // The form has no year: this year's date is tried, and one more than a day after now goes back
    // a year. With now in early January, a "Dec 31" line therefore means the December just past.
    const int thisYear = platform::DecodeDateTime(now).year;
    modified = Encode(thisYear, *month, *day, *clock);
    if (modified && *modified > now + 1) modified = Encode(thisYear - 1, *month, *day, *clock);
  } else if (const auto year = ParseNumber<int>(timeOrYear)) {
    modified = Encode(*year, *month, *day, {0, 0});
  }
  if (!modified) return std::nullopt;
  return TUnixDate{*modified, index + 2};
}

// "2024-03-09 14:30", as "ls --time-style=long-iso" writes it.
std::optional<TUnixDate> IsoDate(const std::vector<TToken>& tokens, std::size_t index) {
  if (index + 1 >= tokens.size()) return std::nullopt;
  const std::string_view date = tokens[index].Text;
  if (date.size() != 10 || date[4] != '-' || date[7] != '-') return std::nullopt;
  const auto year = ParseNumber<int>(date.substr(0, 4));
  const auto month = ParseNumber<int>(date.substr(5, 2));
  const auto day = ParseNumber<int>(date.substr(8, 2));
  const auto clock = ParseClock(tokens[index + 1].Text);
  if (!year || !month || !day || !clock) return std::nullopt;
  const auto modified = Encode(*year, *month, *day, *clock);
  if (!modified) return std::nullopt;
  return TUnixDate{*modified, index + 1};
}

// At most nine tokens are cut, because the name is taken by its offset, not as tokens.
TListLine ParseUnixLine(std::string_view line, TDateTime now) {
  // type+rights, links, owner, [group], size, date, name
  const std::vector<TToken> tokens = Tokens(line, 9);
  if (tokens.size() < 6 || tokens[0].Text.size() < kUnixPermissionLength) return {};
  std::optional<TUnixDate> date;
  std::size_t sizeToken = 0;
  // A date counts only where the token before it is a number, the size. With "-rw-r--r-- 1 u g
  // 1234 Mar 09 14:30 a b", index 4 is passed over ("g" is no number), and index 5 gives the date,
  // with size token 4.
  for (std::size_t index = kUnixDateToken; index < tokens.size() && !date; ++index) {
    if (!ParseNumber<std::uint64_t>(tokens[index - 1].Text)) continue;
    date = MonthFirstDate(tokens, index, now);
    if (!date) date = IsoDate(tokens, index);
    // Also set when no date is found there, but the loop goes on and a later match sets it again.
    sizeToken = index - 1;
  }
  if (!date) return {};
  const TToken& last = tokens[date->LastToken];
  // One separator after the date is skipped; further spaces belong to the name.
  const std::size_t nameStart = last.Start + last.Text.size() + 1;
  if (nameStart >= line.size()) return {};

  TListLine parsed{TListLineKind::Item, {}};
  TRemoteItem& item = parsed.Item;
  const std::string_view rights = tokens[0].Text;
  // Any other type letter, a device or socket say, gives Other.
  switch (rights[0]) {
    case '-': item.Kind = TRemoteItemKind::File; break;
    case 'd': item.Kind = TRemoteItemKind::Folder; break;
    case 'l': item.Kind = TRemoteItemKind::Link; break;
    default: item.Kind = TRemoteItemKind::Other; break;
  }
  // The length check above makes these nine rights characters present.
  item.Rights = std::string(rights.substr(1, 9));
  // The owner is token 2 whether or not a group follows.
  item.Owner = std::string(tokens[2].Text);
  // The date loop only stopped after this token parsed as a number.
  item.Size = *ParseNumber<std::uint64_t>(tokens[sizeToken].Text);
  std::string_view name = line.substr(nameStart);
  // "name -> target" is cut at the first arrow, so a name holding " -> " is cut there too.
  if (item.Kind == TRemoteItemKind::Link) name = name.substr(0, name.find(kLinkArrow));
  if (name.empty()) return {};
  item.Name = std::string(name);
  item.Modified = date->Modified;
  return parsed;
}

// "MM-DD-YY  HH:MMPM  <DIR>  name" or the same with a size for a file.
TListLine ParseDosLine(std::string_view line) {
  // The name is the rest of the line from the fourth token, spaces and all.
  const std::vector<TToken> tokens = Tokens(line, 4);
  if (tokens.size() < 4) return {};
  const std::string_view date = tokens[0].Text;
  // "MM-DD-YY" or "MM-DD-YYYY": the year is whatever follows the second dash.
  if (date.size() < 8 || date[2] != '-' || date[5] != '-') return {};
  const auto month = ParseNumber<int>(date.substr(0, 2));
  const auto day = ParseNumber<int>(date.substr(3, 2));
  auto year = ParseNumber<int>(date.substr(6));
  const auto clock = ParseClock(tokens[1].Text);
  if (!month || !day || !year || !clock) return {};
  // Two-digit years as Windows shows them: 70-99 are the 1900s.
  if (*year < 100) *year += *year < 70 ? 2000 : 1900;
  const auto modified = Encode(*year, *month, *day, *clock);
  if (!modified) return {};

  TListLine parsed{TListLineKind::Item, {}};
  TRemoteItem& item = parsed.Item;
  item.Modified = *modified;
  // Compared as written, so a folder is known only by "<DIR>" in capitals.
  if (tokens[2].Text == "<DIR>") {
    item.Kind = TRemoteItemKind::Folder;
  } else {
    const auto size = ParseNumber<std::uint64_t>(tokens[2].Text);
    if (!size) return {};
    item.Kind = TRemoteItemKind::File;
    item.Size = *size;
  }
  item.Name = std::string(line.substr(tokens[3].Start));
  return parsed;
}

// The reader splits at '\n', so this mostly removes the CR of a CRLF line.
std::string_view WithoutLineEnd(std::string_view line) {
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
  return line;
}

// "YYYYMMDDHHMMSS", maybe with a fraction, in UTC.
std::optional<TDateTime> ParseMlsdTime(std::string_view text) {
  // A fraction of a second is dropped, and what remains must be exactly fourteen digits.
  text = text.substr(0, text.find('.'));
  if (text.size() != 14) return std::nullopt;
  int fields[6] = {};
  const std::size_t widths[6] = {4, 2, 2, 2, 2, 2};
  for (std::size_t index = 0, start = 0; index < 6; start += widths[index], ++index) {
    const auto value = ParseNumber<int>(text.substr(start, widths[index]));
    if (!value) return std::nullopt;
    fields[index] = *value;
  }
  const platform::DateTimeParts parts{fields[0], fields[1], fields[2], fields[3], fields[4], fields[5], 0};
  if (!platform::IsValidDateTime(parts)) return std::nullopt;
  // The UTC fields as days since 1899-12-30 are the Unix time in days, moved.
  const double unixDays = platform::EncodeDateTime(parts) - kUnixEpoch;
  return platform::FromUnixTime(static_cast<std::time_t>(std::llround(unixDays * kSecondsPerDay)));
}

std::optional<TRemoteItemKind> MlsdKind(std::string_view type) {
  const std::string lower = platform::ToLowerAscii(type);
  // The current and parent folder entries make the line name nothing at all.
  if (lower == "cdir" || lower == "pdir") return std::nullopt;
  if (lower == "file") return TRemoteItemKind::File;
  if (lower == "dir") return TRemoteItemKind::Folder;
  if (lower.starts_with("os.unix=slink") || lower.starts_with("os.unix=symlink")) return TRemoteItemKind::Link;
  return TRemoteItemKind::Other;
}

}  // namespace

TListLine ParseFtpListLine(std::string_view line, TDateTime now) {
  line = WithoutLineEnd(line);
  // A line of spaces only, or a "total " count line, names no item.
  if (line.find_first_not_of(' ') == std::string_view::npos || line.starts_with("total ")) {
    return {TListLineKind::Nothing, {}};
  }
  TListLine parsed = ParseUnixLine(line, now);
  return parsed.Kind == TListLineKind::Item ? parsed : ParseDosLine(line);
}

TListLine ParseMlsdLine(std::string_view line, TDateTime now) {
  line = WithoutLineEnd(line);
  if (line.empty()) return {TListLineKind::Nothing, {}};
  const std::size_t space = line.find(' ');
  // Without a space there are no facts, and an empty name is no item: the line is not understood.
  if (space == std::string_view::npos || space + 1 == line.size()) return {};
  TListLine parsed{TListLineKind::Item, {}};
  TRemoteItem& item = parsed.Item;
  item.Kind = TRemoteItemKind::Unknown;
  item.Modified = now;
  // Both facts are optional.
  item.SizeKnown = false;
  item.ModifiedKnown = false;
  item.Name = std::string(line.substr(space + 1));
  std::optional<std::uint32_t> mode;
  std::string_view facts = line.substr(0, space);
  while (!facts.empty()) {
    const std::size_t end = std::min(facts.find(';'), facts.size());
    const std::string_view fact = facts.substr(0, end);
    // The last fact may lack a ';', so the prefix removed never goes past the end.
    facts.remove_prefix(std::min(end + 1, facts.size()));
    if (fact.empty()) continue;
    const std::size_t equals = fact.find('=');
    // One malformed fact makes the whole line not understood.
    if (equals == std::string_view::npos) return {};
    // Fact names are matched in any case; values are kept as the server sent them.
    const std::string name = platform::ToLowerAscii(fact.substr(0, equals));
    const std::string_view value = fact.substr(equals + 1);
    if (name == "type") {
      const auto kind = MlsdKind(value);
      if (!kind) return {TListLineKind::Nothing, {}};
      item.Kind = *kind;
    } else if (name == "size") {
      const auto size = ParseNumber<std::uint64_t>(value);
      if (!size) return {};
      item.Size = *size;
      item.SizeKnown = true;
    } else if (name == "modify") {
      const auto modified = ParseMlsdTime(value);
      if (!modified) return {};
      item.Modified = *modified;
      item.ModifiedKnown = true;
    } else if (name == "unix.mode") {
      // An unreadable octal mode is left empty, which gives no rights but keeps the line.
      mode = ParseNumber<std::uint32_t>(value, 8);
    } else if (name == "unix.owner") {
      item.Owner = std::string(value);
    } else if (name == "unix.uid" && item.Owner.empty()) {
      item.Owner = std::string(value);
    }
  }
  // Done after every fact, as type may come after unix.mode.
  if (mode) item.Rights = RightsFromMode(*mode, item.Kind == TRemoteItemKind::Folder);
  return parsed;
}

bool TFtpListingReader::Feed(std::string_view bytes) {
  // The listing counts every byte first and may refuse once its limit is reached.
  if (!listing_.CountBytes(bytes.size())) return false;
  while (!bytes.empty()) {
    const std::size_t end = bytes.find('\n');
    const std::string_view piece = bytes.substr(0, end);
    // line_ never exceeds kLongestLine, since each append is cut to the room left.
    const std::size_t room = kLongestLine - line_.size();
    line_.append(piece.substr(0, room));
    lineTooLong_ = lineTooLong_ || piece.size() > room;
    // A piece without a newline waits in line_ for the next Feed or for Finish.
    if (end == std::string_view::npos) break;
    bytes.remove_prefix(end + 1);
    if (!TakeLine()) return false;
  }
  return true;
}

// An empty line_ means the last line was already taken.
bool TFtpListingReader::Finish() { return line_.empty() || TakeLine(); }

bool TFtpListingReader::TakeLine() {
  TListLine parsed;
  // An overlong line is not parsed; it stays not understood and keeps its first kLongestLine
  // bytes.
  if (!lineTooLong_) {
    parsed = format_ == TFtpListingFormat::Mlsd ? ParseMlsdLine(line_, now_) : ParseFtpListLine(line_, now_);
  }
  bool room = true;
  if (parsed.Kind == TListLineKind::Item) {
    room = listing_.Add(std::move(parsed.Item));
  } else if (parsed.Kind == TListLineKind::NotUnderstood) {
    listing_.AddNotUnderstood(WithoutLineEnd(line_));
  }
  line_.clear();
  // Cleared together, so the next line starts empty and not marked too long.
  lineTooLong_ = false;
  return room;
}
