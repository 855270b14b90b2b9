/*
 * Tallies one item's outcome, with restored files counted as passed alongside tested ones.
 */
#include "restore/RestoreReport.h"

void TRestoreSummary::Count(const TItemReport& report) {
  switch (report.Outcome) {
    case TItemOutcome::Passed:
    case TItemOutcome::Restored:
      ++Passed;
      break;
    case TItemOutcome::Skipped:
      ++Skipped;
      break;
    case TItemOutcome::Failed:
      ++Failed;
      break;
  }
}
