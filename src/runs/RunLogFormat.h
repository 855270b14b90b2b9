#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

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
// A run that reached its end wrote a last line holding "END ".
bool IsLogEndLine(std::string_view lastLine);
