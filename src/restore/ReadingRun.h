#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "restore/ArchiveEngine.h"
#include "restore/Restore.h"

// What every receiver shares: the bytes read, the stop, and the reports the
// engine's threads leave for the caller's thread.
class TReceiverBase : public IItemReceiver {
 public:
  void Progress(std::uint64_t bytes) override;
  bool Stopped() const override { return stopped_; }

  void Stop() { stopped_ = true; }
  std::uint64_t BytesRead() const { return bytesRead_; }
  // Hands the reports left since the last call to the caller, counted.
  void Deliver(const TRestoreEvents& events, TRestoreSummary& summary);
  // While set, progress reported on this thread calls tick: the engine then
  // reads on the caller's own thread, which has no other chance to work.
  void TickOnThisThread(std::function<void()> tick);

 protected:
  // From any thread.
  void Leave(TItemReport report);

 private:
  std::atomic<std::uint64_t> bytesRead_{0};
  std::atomic<bool> stopped_{false};
  std::mutex mutex_;
  std::vector<TItemReport> reports_;
  std::function<void()> tick_;
  std::thread::id tickThread_;
};

// Only checks: every item's data goes nowhere.
class TTestReceiver final : public TReceiverBase {
 public:
  explicit TTestReceiver(const std::vector<TArchiveItem>& items, const std::vector<std::size_t>& indexes)
      : items_(items), indexes_(indexes) {}

  IItemOutput* Begin(std::size_t) override { return nullptr; }
  void End(std::size_t position, const TItemVerdict& verdict) override;

 private:
  const std::vector<TArchiveItem>& items_;
  const std::vector<std::size_t>& indexes_;
};

// Reads the items while this thread delivers the reports and the progress (of
// totalBytes) and processes its messages a few dozen times a second, until
// the engine is done; a stop asked for meanwhile goes to the receiver. The
// engine reads on threads of its own, or with oneThread on this one alone.
void RunReading(IArchiveEngine& engine, const std::vector<std::size_t>& indexes, bool testOnly, bool oneThread,
                TReceiverBase& receiver, std::uint64_t totalBytes, const TRestoreEvents& events,
                TRestoreSummary& summary);
