#include "restore/ReadingRun.h"

#include <chrono>
#include <cmath>
#include <exception>
#include <future>

namespace {

constexpr auto kPumpInterval = std::chrono::milliseconds(20);

}  // namespace

void TReceiverBase::Leave(TItemReport report) {
  const std::lock_guard lock(mutex_);
  reports_.push_back(std::move(report));
}

void TReceiverBase::Deliver(const TRestoreEvents& events, TRestoreSummary& summary) {
  std::vector<TItemReport> reports;
  {
    const std::lock_guard lock(mutex_);
    reports.swap(reports_);
  }
  for (const TItemReport& report : reports) {
    summary.Count(report);
    if (events.OnItem) events.OnItem(report);
  }
}

void TTestReceiver::End(std::size_t position, const TItemVerdict& verdict) {
  if (verdict.Stopped) return;
  const TArchiveItem& item = items_[indexes_[position]];
  Leave({item.DisplayName, {}, verdict.Passed ? TItemOutcome::Passed : TItemOutcome::Failed, verdict.Fault});
}

void RunReading(IArchiveEngine& engine, const std::vector<std::size_t>& indexes, bool testOnly,
                TReceiverBase& receiver, std::uint64_t totalBytes, const TRestoreEvents& events,
                TRestoreSummary& summary) {
  std::future<void> reading = std::async(std::launch::async, [&] { engine.Read(indexes, testOnly, receiver); });
  int shownPercent = -1;
  for (;;) {
    const bool done = reading.wait_for(kPumpInterval) == std::future_status::ready;
    receiver.Deliver(events, summary);
    if (done) break;
    if (!receiver.Stopped() && events.StopRequested && events.StopRequested()) {
      receiver.Stop();
      engine.Cancel();
    }
    const double share = totalBytes == 0 ? 0.0 : static_cast<double>(receiver.BytesRead()) / static_cast<double>(totalBytes);
    const int percent = static_cast<int>(std::lround(std::min(share, 1.0) * 100));
    if (percent != shownPercent && events.OnProgress) events.OnProgress(percent);
    shownPercent = percent;
    if (events.ProcessMessages) events.ProcessMessages();
  }
  summary.Stopped = summary.Stopped || receiver.Stopped();
  // An engine's own failure (out of memory, a broken library) is the caller's.
  reading.get();
}
