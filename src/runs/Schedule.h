#pragma once

#include <optional>
#include <string>
#include <vector>

#include "config/ArchiverSettings.h"
#include "platform/DateTime.h"
#include "runs/LocaleFormat.h"
#include "runs/MessageTable.h"

// A run whose wait began inside a period belongs to that period: it starts
// when the wait ends, also when the period is over by then.
struct TDelayedRun {
  TDateTime Start = 0;        // when the wait ends
  TDateTime WindowStart = 0;  // when the period's window began
  bool operator==(const TDelayedRun&) const = default;
};

// What the next regular run depends on. At most one regular archive is made
// per period and day; a period counts as served when the newest archive's
// time lies inside it.
struct TScheduleInput {
  std::vector<TPeriod> Periods;
  std::optional<TDateTime> NewestCreated;  // empty when the catalogue is empty
  TDateTime Now = 0;
  bool WaitPending = false;  // a run due at once waits WaitSeconds first
  TDateTime ExtraDelay = 0;
  int WaitSeconds = 0;
  std::optional<TDelayedRun> Delayed;  // a wait that began in a period, until a run
};

struct TSchedulePlan {
  TDateTime PlannedStart = 0;  // including ExtraDelay
  TDateTime TimeToRun = 0;     // PlannedStart minus now
  TDateTime ExtraDelay = 0;
  std::optional<TDelayedRun> Delayed;
};

// Empty when no periods are configured: then no regular run is ever due.
std::optional<TSchedulePlan> PlanNextRun(const TScheduleInput& input);

// "Остават:" shows the countdown's time of day, nothing once it is overdue.
std::string DescribeRemaining(TDateTime timeToRun, const ILocaleFormat& locale);
// The countdown blinks during its last ten seconds.
bool IsCountdownBlinking(TDateTime timeToRun);

struct TTrayHintInput {
  bool WindowVisible = false;
  bool AttentionShown = false;
  std::optional<TDateTime> NewestCreated;
  TDateTime TimeToRun = 0;
};
std::string DescribeTrayHint(const TTrayHintInput& input, const ILocaleFormat& locale,
                             const TMessageTable& infoText);

// Why a run was started; it gives the run its comment.
enum class RunKind { Scheduled, AtStartup, Manual };
std::string RunComment(RunKind kind, TDateTime now, const ILocaleFormat& locale,
                       const TMessageTable& infoText);
