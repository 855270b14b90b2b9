#include "runs/Schedule.h"

#include <algorithm>

#include "runs/ArchiverView.h"
#include "runs/FormatText.h"

namespace {

// No archive yet, or the newest lies outside the window.
bool IsStillToServe(const TScheduleInput& input, TDateTime begin, TDateTime end) {
  return !input.NewestCreated || *input.NewestCreated < begin || *input.NewestCreated > end;
}

// The first period in stored order that is still to be served; a window
// across midnight that is already served ends the search.
std::optional<TPeriod> SelectPeriod(const TScheduleInput& input, TDateTime day) {
  for (const auto& period : input.Periods) {
    const TDateTime from = day + period.From;
    if (period.From < period.To) {
      const TDateTime to = day + period.To;
      if (from > input.Now) return period;
      if (to < input.Now) continue;
      if (IsStillToServe(input, from, to)) return period;
    } else {
      if (IsStillToServe(input, from, day + 1 + period.To)) return period;
      return std::nullopt;
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<TSchedulePlan> PlanNextRun(const TScheduleInput& input) {
  if (input.Periods.empty()) return std::nullopt;
  const TDateTime now = input.Now;
  TDateTime day = platform::DatePart(now);
  if (input.NewestCreated && platform::DatePart(*input.NewestCreated) >= now) {
    day = platform::DatePart(*input.NewestCreated) + 1;  // an archive dated in the future
  }
  auto period = SelectPeriod(input, day);
  if (!period) {
    period = *std::min_element(input.Periods.begin(), input.Periods.end(),
                               [](const TPeriod& a, const TPeriod& b) { return a.From < b.From; });
    day += 1;
  }
  const TDateTime end = period->To > period->From ? day + period->To : day + 1 + period->To;
  TDateTime start = day + period->From;
  if (now > end) start += 1;

  TSchedulePlan plan;
  plan.ExtraDelay = input.ExtraDelay;
  plan.Delayed = input.Delayed;
  if (start <= now && input.WaitPending) {
    plan.ExtraDelay = (now - start) + input.WaitSeconds * platform::kOneSecond;
    plan.Delayed = TDelayedRun{now + input.WaitSeconds * platform::kOneSecond, start};
  } else if (input.WaitPending) {
    plan.Delayed.reset();  // the wait is taken anew for the period now planned
  }
  // Without this a wait longer than its period would follow the next period
  // for ever: a short period would never get its archive.
  if (plan.Delayed && input.NewestCreated && *input.NewestCreated >= plan.Delayed->WindowStart) {
    plan.Delayed.reset();  // another archive served that window meanwhile
  }
  plan.PlannedStart = plan.Delayed ? plan.Delayed->Start : start + plan.ExtraDelay;
  plan.TimeToRun = plan.PlannedStart - now;
  return plan;
}

std::string DescribeRemaining(TDateTime timeToRun, const ILocaleFormat& locale) {
  return timeToRun >= 0 ? FormatClock(locale, timeToRun) : std::string();
}

bool IsCountdownBlinking(TDateTime timeToRun) {
  return timeToRun > 0 && timeToRun <= 10 * platform::kOneSecond;
}

std::string DescribeTrayHint(const TTrayHintInput& input, const ILocaleFormat& locale,
                             const TMessageTable& infoText) {
  if (input.WindowVisible) return kProgramTitle;
  if (input.AttentionShown) return infoText[itLastRunFailedHint];
  std::string hint;
  if (input.NewestCreated) hint = FormatText(infoText[itLastArchiveHint], {locale.ShortDate(*input.NewestCreated)});
  if (input.TimeToRun != 0) {
    if (!hint.empty()) hint += '\r';
    hint += FormatText(infoText[itArchivingInHint], {FormatClock(locale, input.TimeToRun)});
  }
  return hint.empty() ? kProgramTitle : hint;
}

std::string RunComment(RunKind kind, TDateTime now, const ILocaleFormat& locale,
                       const TMessageTable& infoText) {
  const InfoTextIndex entry = kind == RunKind::Scheduled   ? itScheduledComment
                              : kind == RunKind::AtStartup ? itStartupComment
                                                           : itManualComment;
  return FormatText(infoText[entry], {FormatDateTime(locale, now)});
}
