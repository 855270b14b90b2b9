/*
 * Converts the dialog's period rows between whole seconds of the day and stored TDateTime values,
 * and checks a new row against the list. A period is laid out as one span that may run into the
 * next day, so a period crossing midnight stays a single span, and overlap checks also shift it a
 * day in each direction. InsertSorted keeps rows in order of their starts, and WithDerivedEnds
 * depends on that order for each row to end just before the next start.
 */
#include "ui/settings/PeriodRows.h"

#include <algorithm>
#include <cmath>

#include "config/Periods.h"
#include "config/TimeText.h"

namespace periods {
namespace {

// Brings any second into 0..86399, negatives included: -1 gives 86399 and 86400 gives 0.
int Wrapped(int second) { return (second % kSecondsPerDay + kSecondsPerDay) % kSecondsPerDay; }

struct TSpan {
  long long First;
  long long Last;
};

// A period on the day line, its last second included; one that runs past
// midnight ends on the next day.
TSpan SpanOf(const TPeriodRow& row) {
  // A row with no end covers only its start second.
  if (!row.To) return {row.From, row.From};
  // An end not later than the start wraps to the next day: 22:00 to 02:00 becomes 79200..93600
  // (7200 + 86400), and an end equal to the start covers a whole day.
  const long long last = *row.To <= row.From ? *row.To + kSecondsPerDay : *row.To;
  return {row.From, last};
}

bool SharesASecond(const TSpan& a, const TSpan& b) {
  // Shifting b by a day each way catches a period that crosses midnight against one early on the
  // next day, e.g. 79200..93600 and 3600..7200 meet at shift +86400.
  for (const long long shift : {-kSecondsPerDay, 0, kSecondsPerDay}) {
    if (a.Last >= b.First + shift && a.First <= b.Last + shift) return true;
  }
  return false;
}

}  // namespace

int SecondOfDay(TDateTime time) {
  const double fraction = time - std::floor(time);
  // Rounds to the nearest second, and the modulo turns a fraction that rounds up to a whole day
  // into 0.
  return static_cast<int>(std::llround(fraction * kSecondsPerDay) % kSecondsPerDay);
}

TDateTime TimeOfSecond(int second) { return second * platform::kOneSecond; }

std::string TimeText(int second) { return FormatTimeText(TimeOfSecond(second)); }

void InsertSorted(std::vector<TPeriodRow>& rows, const TPeriodRow& row) {
  const auto place = std::upper_bound(rows.begin(), rows.end(), row,
                                      [](const TPeriodRow& a, const TPeriodRow& b) { return a.From < b.From; });
  // upper_bound puts the new row after any rows with the same start.
  rows.insert(place, row);
}

bool Overlaps(const std::vector<TPeriodRow>& rows, const TPeriodRow& candidate, std::optional<std::size_t> editedRow,
              bool withEnds) {
  if (!withEnds) {
    // Only equal starts count here, and the edited row is not excluded.
    return std::any_of(rows.begin(), rows.end(), [&](const TPeriodRow& row) { return row.From == candidate.From; });
  }
  const TSpan span = SpanOf(candidate);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (editedRow != i && SharesASecond(span, SpanOf(rows[i]))) return true;
  }
  return false;
}

std::vector<TPeriodRow> WithDerivedEnds(std::vector<TPeriodRow> rows) {
  // E.g. starts 0, 3600 and 7200 give the ends 3599 and 7199, and the last row gets 86399 because
  // the first row starts at midnight.
  for (std::size_t k = 0; k + 1 < rows.size(); ++k) rows[k].To = Wrapped(rows[k + 1].From - 1);
  if (!rows.empty()) rows.back().To = rows.front().From == 0 ? kSecondsPerDay - 1 : rows.front().From - 1;
  return rows;
}

std::vector<TPeriodRow> WithoutEnds(std::vector<TPeriodRow> rows) {
  for (TPeriodRow& row : rows) row.To.reset();
  return rows;
}

std::vector<int> StartsByInterval(int begin, int end, int interval) {
  std::vector<int> starts;
  // E.g. begin 0, end 3600 and interval 1800 give 0, 1800 and 3600; end itself is included when a
  // step lands on it exactly.
  for (int start = begin; start <= end; start += interval) starts.push_back(start);
  return starts;
}

std::vector<int> StartsByCount(int begin, int end, int count) {
  std::vector<int> starts;
  const long long span = end - begin;
  // i * span is computed in long long, so it cannot overflow int; e.g. begin 0, end 86400 and
  // count 4 give 0, 21600, 43200 and 64800.
  for (int i = 0; i < count; ++i) starts.push_back(begin + static_cast<int>(i * span / count));
  return starts;
}

std::vector<TPeriodRow> RowsOf(const std::vector<TPeriod>& stored, bool withEnds) {
  std::vector<TPeriodRow> rows;
  for (const TPeriod& period : stored) {
    InsertSorted(rows, {SecondOfDay(period.From), withEnds ? std::optional<int>(SecondOfDay(period.To)) : std::nullopt});
  }
  return rows;
}

std::vector<TPeriod> PeriodsOf(const std::vector<TPeriodRow>& rows, bool withEnds) {
  std::vector<TPeriod> stored;
  for (const TPeriodRow& row : rows) {
    // A row with no end is stored with the next second as its end, which Wrapped turns from 86400
    // into 0, before DerivePeriodEnds is applied when ends are off.
    stored.push_back({TimeOfSecond(row.From), TimeOfSecond(row.To.value_or(Wrapped(row.From + 1)))});
  }
  if (!withEnds) DerivePeriodEnds(stored);
  return stored;
}

}  // namespace periods
