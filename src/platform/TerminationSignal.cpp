/*
 * Counts termination signals in a lock-free atomic that a handler may increment and any thread may
 * read. Relaxed order is used because only the count itself is shared.
 */
#include "platform/TerminationSignal.h"

#include <atomic>

namespace platform {

namespace {

std::atomic<std::uint64_t> g_terminationSignals{0};
static_assert(std::atomic<std::uint64_t>::is_always_lock_free, "a signal handler may only touch lock-free atomics");

}  // namespace

void NoteTerminationSignal() noexcept { g_terminationSignals.fetch_add(1, std::memory_order_relaxed); }

std::uint64_t TerminationSignalCount() noexcept { return g_terminationSignals.load(std::memory_order_relaxed); }

}  // namespace platform
