/*
 * Builds the fixed BEGIN, END, errors, need and stop lines of a run log and reads them back. The
 * END line must match its written shape to the character and carry a valid time. The BEGIN time is
 * read from fixed positions once "BEGIN " appears anywhere in the first line. ParseLogClosing
 * finds the last END line among the log's last lines and reads the note three lines above it,
 * either as the stop line or as a need line.
 */
#include "runs/RunLogFormat.h"

#include <algorithm>
#include <charconv>

#include "runs/LocaleFormat.h"

namespace {

constexpr std::string_view kNeedStart = "Space needed: ";
constexpr std::string_view kNeedEnd = " bytes";
constexpr std::string_view kStopped = "Stopped: the files after the stop are not in the archive";
// The day of the start stands at character 32, counting from 1.
constexpr std::size_t kBeginTimeAt = 31;
constexpr std::size_t kEndDashes = 25;
constexpr std::string_view kEndWord = " END ";
// The note is followed by the empty line, the errors line and the END line, so with 4 closing
// lines it stands 3 above END.
constexpr std::size_t kNoteBeforeEnd = kLogClosingLineCount - 1;

// A field that is not a number counts as 0.
int FieldAt(std::string_view line, std::size_t position, std::size_t length) {
  // A position exactly at the end gives an empty field, which is returned as 0 below.
  if (position > line.size()) return 0;
  const std::string_view field = line.substr(position, length);
  int value = 0;
  for (const char c : field) {
    if (c < '0' || c > '9') return 0;
    value = value * 10 + (c - '0');
  }
  return field.empty() ? 0 : value;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The moment written as "DD-MM-YYYY  HH:MM:SS" from the position given, when
// its fields form a valid one.
std::optional<TDateTime> LogTimeAt(std::string_view line, std::size_t at) {
  platform::DateTimeParts parts;
  // The offsets follow the shape: day 0, month 3, year 6, then the two spaces after the year
  // (which ends at 10) put the hour at 12, the minutes at 15 and the seconds at 18; separators are
  // not checked here.
  parts.day = FieldAt(line, at, 2);
  parts.month = FieldAt(line, at + 3, 2);
  parts.year = FieldAt(line, at + 6, 4);
  parts.hour = FieldAt(line, at + 12, 2);
  parts.minute = FieldAt(line, at + 15, 2);
  parts.second = FieldAt(line, at + 18, 2);
  if (!platform::IsValidDateTime(parts)) return std::nullopt;
  return platform::EncodeDateTime(parts);
}

// "DD-MM-YYYY  HH:MM:SS", with any one time separator that is no digit, of a
// valid moment.
bool IsLogTime(std::string_view text) {
  constexpr std::string_view kShape = "dd-dd-dddd  dd:dd:dd";
  if (text.size() != kShape.size()) return false;
  // The separator is whatever stands where the shape has its first ":" (index 13), and the other
  // two ":" places must hold the same character.
  const char separator = text[kShape.find(':')];
  if (IsDigit(separator)) return false;
  for (std::size_t i = 0; i < kShape.size(); ++i) {
    const char expected = kShape[i];
    const bool fits = expected == 'd' ? IsDigit(text[i]) : text[i] == (expected == ':' ? separator : expected);
    if (!fits) return false;
  }
  // The shape alone admits any digits, so the fields must also form a valid moment.
  return LogTimeAt(text, 0).has_value();
}

}  // namespace

std::string LogBeginLine(TDateTime start) {
  return std::string(24, '+') + " BEGIN " + FormatLogTime(start) + " " + std::string(24, '+');
}

std::string LogEndLine(TDateTime end) {
  const std::string dashes(kEndDashes, '-');
  return dashes + std::string(kEndWord) + FormatLogTime(end) + " " + dashes;
}

std::string LogErrorsLine(long long errorCount) {
  return "Found " + std::to_string(errorCount) + " errors!";
}

std::string LogNeedLine(std::int64_t bytes) {
  return std::string(kNeedStart) + std::to_string(bytes) + std::string(kNeedEnd);
}

std::optional<std::int64_t> ParseLogNeedLine(std::string_view line) {
  if (!line.starts_with(kNeedStart) || !line.ends_with(kNeedEnd)) return std::nullopt;
  // For "Space needed: 1234 bytes" the digits are "1234", taken from 14 characters in to 6 before
  // the end.
  const std::string_view digits = line.substr(kNeedStart.size(), line.size() - kNeedStart.size() - kNeedEnd.size());
  std::int64_t bytes = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), bytes);
  // from_chars must consume every character, and since it would accept a leading "-", negatives
  // are rejected here; a value too large for 64 bits fails with an error.
  if (error != std::errc() || end != digits.data() + digits.size() || digits.empty() || digits[0] == '-') {
    return std::nullopt;
  }
  return bytes;
}

std::string LogStoppedLine() { return std::string(kStopped); }

bool IsLogStoppedLine(std::string_view line) { return line == kStopped; }

std::optional<TDateTime> ParseLogBeginTime(std::string_view firstLine) {
  // Only the presence of "BEGIN " is checked, and the time is then read at its fixed place without
  // checking the separators.
  if (firstLine.find("BEGIN ") == std::string_view::npos) return std::nullopt;
  return LogTimeAt(firstLine, kBeginTimeAt);
}

bool IsLogEndLine(std::string_view line) {
  const std::string dashes(kEndDashes, '-');
  const std::string head = dashes + std::string(kEndWord);
  const std::string tail = " " + dashes;
  if (line.size() <= head.size() + tail.size() || !line.starts_with(head) || !line.ends_with(tail)) return false;
  return IsLogTime(line.substr(head.size(), line.size() - head.size() - tail.size()));
}

TLogClosing ParseLogClosing(const std::vector<std::string>& lastLines) {
  TLogClosing closing;
  const auto end = std::find_if(lastLines.rbegin(), lastLines.rend(), IsLogEndLine);
  if (end == lastLines.rend()) return closing;
  closing.Ended = true;
  // This converts the reverse iterator to an index: with 5 lines and END last, rend minus end is
  // 5, so the index is 4.
  const auto endIndex = static_cast<std::size_t>(lastLines.rend() - end) - 1;
  // An END line among the first three kept lines has no note line in view, so the log counts as
  // ended with no note.
  if (endIndex < kNoteBeforeEnd) return closing;
  const std::string& note = lastLines[endIndex - kNoteBeforeEnd];
  // One line cannot be both notes, because the stopped text does not start with "Space needed: ".
  closing.Stopped = IsLogStoppedLine(note);
  closing.NeededBytes = ParseLogNeedLine(note);
  return closing;
}
