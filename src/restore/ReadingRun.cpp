/*
 * Drives an engine's reading while keeping the caller's thread responsive. RunReading either runs
 * the engine on a separate task and ticks a TReadingWatch each pump interval until that task is
 * ready, or, with oneThread, installs a tick on the receiver so the engine's own Progress calls
 * pump messages from inside the read. Item reports are left under a mutex from any thread, and
 * Deliver swaps them out on the caller's thread, where they are counted and passed to OnItem. The
 * byte count and the stop flag are atomics shared between the engine's threads and the watch.
 */
#include "restore/ReadingRun.h"

#include <chrono>
#include <cmath>
#include <future>

namespace {

using TClock = std::chrono::steady_clock;
// 20 ms gives about fifty ticks a second.
constexpr auto kPumpInterval = std::chrono::milliseconds(20);

// The caller's side of a reading: reports, stop, progress and its messages.
class TReadingWatch {
 public:
  TReadingWatch(TReceiverBase& receiver, std::uint64_t totalBytes, const TRestoreEvents& events,
                TRestoreSummary& summary)
      : receiver_(receiver), totalBytes_(totalBytes), events_(events), summary_(summary) {}

  // Reports are delivered first, then a requested stop is passed on once. Example: 3 of 4 bytes
  // read gives share 0.75 and percent 75; more bytes than totalBytes is clamped to 100, and a
  // totalBytes of 0 always shows 0.
  void Tick() {
    lastTick_ = TClock::now();
    receiver_.Deliver(events_, summary_);
    if (!receiver_.Stopped() && events_.StopRequested && events_.StopRequested()) receiver_.Stop();
    const double share =
        totalBytes_ == 0 ? 0.0 : static_cast<double>(receiver_.BytesRead()) / static_cast<double>(totalBytes_);
    const int percent = static_cast<int>(std::lround(std::min(share, 1.0) * 100));
    // shownPercent_ starts at -1, so the first tick reports even 0; after that OnProgress fires
    // only on a change.
    if (percent != shownPercent_ && events_.OnProgress) events_.OnProgress(percent);
    shownPercent_ = percent;
    if (events_.ProcessMessages) events_.ProcessMessages();
  }
  void TickWhenDue() {
    // In the one-thread case, Progress may call this very often; it ticks at most once per
    // interval.
    if (TClock::now() - lastTick_ >= kPumpInterval) Tick();
  }
  // What is left to report once the engine is done.
  void Finish() {
    receiver_.Deliver(events_, summary_);
    // Or-ed so a stop already recorded in the summary is kept.
    summary_.Stopped = summary_.Stopped || receiver_.Stopped();
  }

 private:
  TReceiverBase& receiver_;
  const std::uint64_t totalBytes_;
  const TRestoreEvents& events_;
  TRestoreSummary& summary_;
  int shownPercent_ = -1;
  TClock::time_point lastTick_ = TClock::now();
};

}  // namespace

void TReceiverBase::Progress(std::uint64_t bytes) {
  bytesRead_ += bytes;
  // Only the thread that installed the tick runs it, since the watch is not built for other
  // threads; progress from the engine's own threads only adds bytes.
  if (tick_ && std::this_thread::get_id() == tickThread_) tick_();
}

void TReceiverBase::TickOnThisThread(std::function<void()> tick) {
  tick_ = std::move(tick);
  tickThread_ = std::this_thread::get_id();
}

void TReceiverBase::Leave(TItemReport report) {
  const std::lock_guard lock(mutex_);
  reports_.push_back(std::move(report));
}

void TReceiverBase::Deliver(const TRestoreEvents& events, TRestoreSummary& summary) {
  std::vector<TItemReport> reports;
  {
    const std::lock_guard lock(mutex_);
    // Swapping under the lock lets OnItem run without holding the mutex while engine threads keep
    // leaving reports.
    reports.swap(reports_);
  }
  for (const TItemReport& report : reports) {
    summary.Count(report);
    if (events.OnItem) events.OnItem(report);
  }
}

void TTestReceiver::End(std::size_t position, const TItemVerdict& verdict) {
  // An item cut short by a stop gets no report at all.
  if (verdict.Stopped) return;
  // position counts within the reading's indexes, which map it to the archive's item.
  const TArchiveItem& item = items_[indexes_[position]];
  Leave({item.DisplayName(), {}, verdict.Passed ? TItemOutcome::Passed : TItemOutcome::Failed, verdict.Fault});
}

void RunReading(IArchiveEngine& engine, const std::vector<std::size_t>& indexes, bool testOnly, bool oneThread,
                TReceiverBase& receiver, std::uint64_t totalBytes, const TRestoreEvents& events,
                TRestoreSummary& summary) {
  TReadingWatch watch(receiver, totalBytes, events, summary);
  if (oneThread) {
    receiver.TickOnThisThread([&watch] { watch.TickWhenDue(); });
    engine.Read(indexes, testOnly, true, receiver);
    // Cleared before watch goes out of scope, because the tick holds a reference to it.
    receiver.TickOnThisThread({});
  } else {
    std::future<void> reading =
        std::async(std::launch::async, [&] { engine.Read(indexes, testOnly, false, receiver); });
    while (reading.wait_for(kPumpInterval) != std::future_status::ready) watch.Tick();
    // An engine's own failure (out of memory, a broken library) is the caller's.
    reading.get();
  }
  // Picks up reports left after the last tick.
  watch.Finish();
}
