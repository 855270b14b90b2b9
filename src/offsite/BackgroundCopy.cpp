/*
 * Runs one offsite copy on a worker thread, which shares two atomic flags with the caller. Start
 * joins a finished earlier worker before it launches another. The destructor asks for a stop and
 * joins.
 */
#include "offsite/BackgroundCopy.h"

#include "platform/TerminationSignal.h"

namespace offsite {

TBackgroundCopy::~TBackgroundCopy() {
  Stop();
  if (worker_.joinable()) worker_.join();
}

bool TBackgroundCopy::Start(TOffsiteJob job, TMessageTable texts, TReports reports) {
  if (running_) return false;
  if (worker_.joinable()) worker_.join();
  running_ = true;
  stopRequested_ = false;
  worker_ = std::thread([this, job = std::move(job), texts = std::move(texts), reports = std::move(reports)] {
    // Counted at the start, so only a termination signal that arrives during this copy stops it.
    const auto signalsBefore = platform::TerminationSignalCount();
    const TOffsiteDisplay display{reports.Progress, [this, signalsBefore] {
                                    return stopRequested_ || platform::TerminationSignalCount() != signalsBefore;
                                  }};
    const TOffsiteOutcome outcome = CopyWaitingArchives(job, texts, display);
    running_ = false;
    if (reports.Finished) reports.Finished(outcome);
  });
  return true;
}

}  // namespace offsite
