#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/DateTime.h"

// The fixed lines of a run log that the catalogue reads back. The start time
// stands at fixed character positions: day at 32, month 35, year 38, hour 44,
// minutes 47, seconds 50 (counting from 1).
std::string LogBeginLine(TDateTime start);
std::string LogEndLine(TDateTime end);
std::string LogErrorsLine(long long errorCount);
// Written by a run that made no archive, before its closing lines: the bytes
// the archive was found to need, which the next run makes room for.
std::string LogNeedLine(std::int64_t bytes);
std::optional<std::int64_t> ParseLogNeedLine(std::string_view line);
// Written in the same place by a run the user stopped after its archive was
// begun: the archive lacks files, so it is no backup to fall back on.
std::string LogStoppedLine();
bool IsLogStoppedLine(std::string_view line);

// The start time of a first line that holds "BEGIN ", when its fields form a
// valid moment.
std::optional<TDateTime> ParseLogBeginTime(std::string_view firstLine);
// The END line exactly as a run writes it: 25 "-", " END ", a valid date and
// time as in the BEGIN line, " ", 25 "-". A file name or a note holding
// "END " is none.
bool IsLogEndLine(std::string_view line);

// A run's closing lines: a note (see below), the empty line, the errors line
// and the END line; all short, so they stand in the last kilobyte.
constexpr std::size_t kLogClosingLineCount = 4;
constexpr std::size_t kLogClosingBytes = 1024;
// How many of a log's last lines, within how many of its last bytes, are
// searched for its END line: a note the user appended after it does not undo
// the run's end, and a log of any length costs the same.
constexpr std::size_t kLogLinesSearchedForEnd = 16;
constexpr std::size_t kLogBytesSearchedForEnd = 16384;

// What a run's closing lines say: the END line, and the line a stopped run or
// a run that made no archive writes three lines before it.
struct TLogClosing {
  bool Ended = false;
  bool Stopped = false;
  std::optional<std::int64_t> NeededBytes;
};
// Of a log's last lines, the last one last; the last END line among them counts.
TLogClosing ParseLogClosing(const std::vector<std::string>& lastLines);
