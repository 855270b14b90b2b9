#include "runs/RunLogFormat.h"

#include <charconv>

#include "runs/LocaleFormat.h"

namespace {

constexpr std::string_view kNeedStart = "Space needed: ";
constexpr std::string_view kNeedEnd = " bytes";
constexpr std::string_view kStopped = "Stopped: the files after the stop are not in the archive";

// A field that is not a number counts as 0.
int FieldAt(std::string_view line, std::size_t position, std::size_t length) {
  if (position > line.size()) return 0;
  const std::string_view field = line.substr(position, length);
  int value = 0;
  for (const char c : field) {
    if (c < '0' || c > '9') return 0;
    value = value * 10 + (c - '0');
  }
  return field.empty() ? 0 : value;
}

}  // namespace

std::string LogBeginLine(TDateTime start) {
  return std::string(24, '+') + " BEGIN " + FormatLogTime(start) + " " + std::string(24, '+');
}

std::string LogEndLine(TDateTime end) {
  return std::string(25, '-') + " END " + FormatLogTime(end) + " " + std::string(25, '-');
}

std::string LogErrorsLine(long long errorCount) {
  return "Found " + std::to_string(errorCount) + " errors!";
}

std::string LogNeedLine(std::int64_t bytes) {
  return std::string(kNeedStart) + std::to_string(bytes) + std::string(kNeedEnd);
}

std::optional<std::int64_t> ParseLogNeedLine(std::string_view line) {
  if (!line.starts_with(kNeedStart) || !line.ends_with(kNeedEnd)) return std::nullopt;
  const std::string_view digits = line.substr(kNeedStart.size(), line.size() - kNeedStart.size() - kNeedEnd.size());
  std::int64_t bytes = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), bytes);
  if (error != std::errc() || end != digits.data() + digits.size() || digits.empty() || digits[0] == '-') {
    return std::nullopt;
  }
  return bytes;
}

std::string LogStoppedLine() { return std::string(kStopped); }

bool IsLogStoppedLine(std::string_view line) { return line == kStopped; }

std::optional<TDateTime> ParseLogBeginTime(std::string_view firstLine) {
  if (firstLine.find("BEGIN ") == std::string_view::npos) return std::nullopt;
  platform::DateTimeParts parts;
  parts.day = FieldAt(firstLine, 31, 2);
  parts.month = FieldAt(firstLine, 34, 2);
  parts.year = FieldAt(firstLine, 37, 4);
  parts.hour = FieldAt(firstLine, 43, 2);
  parts.minute = FieldAt(firstLine, 46, 2);
  parts.second = FieldAt(firstLine, 49, 2);
  if (!platform::IsValidDateTime(parts)) return std::nullopt;
  return platform::EncodeDateTime(parts);
}

bool IsLogEndLine(std::string_view lastLine) { return lastLine.find("END ") != std::string_view::npos; }
