#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "config/ArchiverSettings.h"

// The period list of the settings dialog, in whole seconds of the day: with
// fractions of a day, a generated list would miss its last row and "touching"
// periods would not be equal.
namespace periods {

constexpr int kSecondsPerDay = 86400;
// One a minute: more would only make saving and scheduling slow.
constexpr std::size_t kMostPeriods = 1440;

struct TPeriodRow {
  int From = 0;           // second of the day
  std::optional<int> To;  // none: the row has no end
  bool operator==(const TPeriodRow&) const = default;
};

int SecondOfDay(TDateTime time);
TDateTime TimeOfSecond(int second);
std::string TimeText(int second);

// Rows stay in ascending order of their starts; a new row goes after the rows
// with the same start.
void InsertSorted(std::vector<TPeriodRow>& rows, const TPeriodRow& row);

// Whether the candidate may not join the rows (the edited row aside).
// Without ends, a start equal to any row's start is a hit, the edited row's
// included. With ends, periods are inclusive of both ends and one whose end is
// not later than its start runs past midnight: both are laid out on the day
// line, and a hit is any shared second, the next and the previous day included.
bool Overlaps(const std::vector<TPeriodRow>& rows, const TPeriodRow& candidate, std::optional<std::size_t> editedRow,
              bool withEnds);

// Ends turned on: each row ends one second before the next one starts, the
// last one second before the first, or at 23:59:59 when the first starts at
// midnight. Turned off: the ends are dropped.
std::vector<TPeriodRow> WithDerivedEnds(std::vector<TPeriodRow> rows);
std::vector<TPeriodRow> WithoutEnds(std::vector<TPeriodRow> rows);

// Starts from begin through end, one interval apart (interval at least one second).
std::vector<int> StartsByInterval(int begin, int end, int interval);
// Count starts from begin, spread evenly over begin..end; the last one lies a
// step before end. Count must be from 1 to the seconds between both.
std::vector<int> StartsByCount(int begin, int end, int count);

// The dialog's rows of the stored periods, and back.
std::vector<TPeriodRow> RowsOf(const std::vector<TPeriod>& stored, bool withEnds);
// Without ends, the ends are derived as the settings store derives them.
std::vector<TPeriod> PeriodsOf(const std::vector<TPeriodRow>& rows, bool withEnds);

}  // namespace periods
