/*
 * Counts the processors the affinity mask allows, and falls back to the hardware thread count,
 * never less than 1.
 */
#include "platform/ProcessorCount.h"

#include <sched.h>

#include <algorithm>
#include <thread>

namespace platform {

int UsableProcessorCount() {
  cpu_set_t processors;
  if (sched_getaffinity(0, sizeof processors, &processors) == 0 && CPU_COUNT(&processors) > 0) {
    return CPU_COUNT(&processors);
  }
  return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

}  // namespace platform
